#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/Autostart.h"
#include "console/LanguageChoice.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A temporary XDG_CONFIG_HOME and HOME for each test.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumo-startup-XXXXXX";
        m_dir = mkdtemp(pattern);
        setenv("HOME", (m_dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST(AutostartEntryName, IsTheFileNameUpToItsFirstDot) {
    EXPECT_EQ(AutostartEntryName("/opt/tools/Sync.exe"), "Sync");
    EXPECT_EQ(AutostartEntryName("/opt/tools/a.b.exe"), "a");
    EXPECT_EQ(AutostartEntryName("/usr/bin/lumochron"), "lumochron");
}

TEST(DesktopExecArgument, QuotesAndEscapesAsDesktopEntriesRequire) {
    struct Case {
        const char* path;
        const char* argument;
    };
    const Case cases[] = {
        {"/usr/bin/lumochron", "/usr/bin/lumochron"},
        {"/opt/Lumo Tools/lumochron", "\"/opt/Lumo Tools/lumochron\""},
        {"/opt/it's/lumochron", "\"/opt/it's/lumochron\""},
        // $ and " are escaped inside quotes; the backslash that does it is itself
        // escaped once more as the file's string values require.
        {"/opt/a$b/lumochron", "\"/opt/a\\\\$b/lumochron\""},
        {"/opt/a\"b/lumochron", "\"/opt/a\\\\\"b/lumochron\""},
        {"/opt/a\\b/lumochron", "\"/opt/a\\\\\\\\b/lumochron\""},
        // A percent sign would start a field code.
        {"/opt/100%/lumochron", "/opt/100%%/lumochron"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopExecArgument(c.path), c.argument) << c.path;
    }
}

TEST_F(StartupTest, EntryLiesUnderTheConfigHome) {
    EXPECT_EQ(AutostartEntryPath("/opt/a.b.exe"), (m_dir / "config/autostart/a.desktop").string());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartEntryPath("/opt/sync"),
              (m_dir / "home/.config/autostart/sync.desktop").string());
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(AutostartEntryPath("/opt/sync"),
              (m_dir / "home/.config/autostart/sync.desktop").string());
}

TEST_F(StartupTest, WritingReplacesTheEntryAndRemovingLeavesNothing) {
    const std::string program = "/opt/Lumo Tools/lumochron";
    const fs::path entry = m_dir / "config/autostart/lumochron.desktop";
    ASSERT_TRUE(WriteAutostartEntry(program));
    ASSERT_TRUE(WriteAutostartEntry(program));
    EXPECT_EQ(ReadFile(entry),
              "[Desktop Entry]\nType=Application\nName=lumochron\n"
              "Exec=\"/opt/Lumo Tools/lumochron\"\n");
    // No temporary files left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
              1);
    RemoveAutostartEntry(program);
    EXPECT_FALSE(fs::exists(entry));
    RemoveAutostartEntry(program);  // no entry: nothing happens
}

TEST_F(StartupTest, UnwritableConfigHomeFails) {
    std::ofstream(m_dir / "config") << "a file, not a directory";
    EXPECT_FALSE(WriteAutostartEntry("/usr/bin/lumochron"));
}

TEST_F(StartupTest, LanguageChoiceRoundTrip) {
    const std::string path = LanguageFilePath((m_dir / "Set.ini").string());
    EXPECT_EQ(path, (m_dir / "Language.ini").string());
    EXPECT_EQ(LoadLanguageChoice(path), LanguageChoice::Auto);  // no file
    for (const LanguageChoice choice :
         {LanguageChoice::English, LanguageChoice::SimplifiedChinese, LanguageChoice::Auto}) {
        ASSERT_TRUE(SaveLanguageChoice(path, choice));
        EXPECT_EQ(LoadLanguageChoice(path), choice);
    }
    std::ofstream(path) << "klingon\n";
    EXPECT_EQ(LoadLanguageChoice(path), LanguageChoice::Auto);
}

TEST(LanguageFor, AutoFollowsTheLocale) {
    EXPECT_EQ(LanguageFor(LanguageChoice::English), Language::English);
    EXPECT_EQ(LanguageFor(LanguageChoice::SimplifiedChinese), Language::Chinese);
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(LanguageFor(LanguageChoice::Auto), Language::Chinese);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(LanguageFor(LanguageChoice::Auto), Language::English);
    unsetenv("LC_ALL");
}

}  // namespace
