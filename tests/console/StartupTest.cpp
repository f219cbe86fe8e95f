/*
 * Checks what surrounds the program's start: the autostart desktop entry, the stored language
 * choice and the answers to the command line. The fixture points HOME and XDG_CONFIG_HOME into a
 * fresh temporary directory, and the tests that touch files use it; the plain tests compare
 * returned values only. The entry tests build on one another: first the quoting of a path, then
 * the whole text that contains it, then the file, which is compared with that text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "console/Autostart.h"
#include "console/LanguageChoice.h"
#include "console/StartOptions.h"
#include "res/DesktopEntry.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// without an exception.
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
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/lumo-startup-XXXXXX";
        m_dir = mkdtemp(pattern);
        // Neither directory is created here: code that writes below them must make its own. The
        // last argument replaces a value inherited from the environment.
        setenv("HOME", (m_dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST(DesktopExecArgument, QuotesAndEscapesAsDesktopEntriesRequire) {
    struct Case {
        const char* path;
        const char* argument;
    };
    // One backslash in the path becomes two by quoting and four by the string escaping, spelt as
    // eight in the C++ literal. An apostrophe brings the quotes but no escape; a percent sign is
    // doubled without quotes.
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

TEST_F(StartupTest, EntryIsNamedAfterTheDesktopIdUnderTheConfigHome) {
    const std::string name = "autostart/" + std::string(kDesktopId) + ".desktop";
    EXPECT_EQ(AutostartEntryPath(), (m_dir / "config" / name).string());
    // The test need not put the variable back, as SetUp sets it again for the next one.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartEntryPath(), (m_dir / "home/.config" / name).string());
    setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
    EXPECT_EQ(AutostartEntryPath(), (m_dir / "home/.config" / name).string());
}

// The installed entry line by line, but for Exec, which names the running executable.
TEST(AutostartEntryText, IsTheInstalledEntryStartingThisExecutable) {
    const std::string program = "/opt/Lumo Tools/lumochron";
    std::istringstream installed{std::string(kDesktopEntry)};
    std::istringstream written(AutostartEntryText(program));
    std::string expected;
    std::string line;
    // Counted because an entry without an Exec line would never reach the branch that checks it.
    int execLines = 0;
    while (std::getline(installed, expected)) {
        ASSERT_TRUE(std::getline(written, line)) << "missing: " << expected;
        if (expected.starts_with("Exec=")) {
            ++execLines;
            EXPECT_EQ(line, "Exec=\"/opt/Lumo Tools/lumochron\"");
        } else {
            EXPECT_EQ(line, expected);
        }
    }
    EXPECT_FALSE(std::getline(written, line)) << "extra: " << line;
    EXPECT_EQ(execLines, 1);
    // The comparison above would pass if both texts lacked a key, so these are looked for by name.
    // The leading newline ties each to the start of a line.
    for (const char* key :
         {"\nName[zh_CN]=", "\nComment[zh_CN]=", "\nIcon=", "\nStartupWMClass="}) {
        EXPECT_NE(AutostartEntryText(program).find(key), std::string::npos) << key;
    }
}

TEST_F(StartupTest, WritingReplacesTheEntryAndRemovingLeavesNothing) {
    const std::string program = "/opt/Lumo Tools/lumochron";
    const fs::path entry = AutostartEntryPath();
    // The first write uses another path, so that the second has something to replace.
    ASSERT_TRUE(WriteAutostartEntry("/usr/bin/lumochron"));
    ASSERT_TRUE(WriteAutostartEntry(program));
    EXPECT_EQ(ReadFile(entry), AutostartEntryText(program));
    // No temporary files left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
              1);
    RemoveAutostartEntry();
    EXPECT_FALSE(fs::exists(entry));
    RemoveAutostartEntry();  // no entry: nothing happens
}

TEST_F(StartupTest, UnwritableConfigHomeFails) {
    // A regular file in the directory's place stops even a privileged user, which a read-only
    // directory would not. The temporary stream is closed at the end of the statement.
    std::ofstream(m_dir / "config") << "a file, not a directory";
    EXPECT_FALSE(WriteAutostartEntry("/usr/bin/lumochron"));
}

TEST_F(StartupTest, LanguageChoiceRoundTrip) {
    const std::string path = LanguageFilePath((m_dir / "Set.ini").string());
    EXPECT_EQ(path, (m_dir / "Language.ini").string());
    EXPECT_EQ(LoadLanguageChoice(path), LanguageChoice::Auto);  // no file
    // Auto comes last because it is also the answer for a missing file: here it has to overwrite a
    // stored SimplifiedChinese.
    for (const LanguageChoice choice :
         {LanguageChoice::English, LanguageChoice::SimplifiedChinese, LanguageChoice::Auto}) {
        ASSERT_TRUE(SaveLanguageChoice(path, choice));
        EXPECT_EQ(LoadLanguageChoice(path), choice);
    }
    std::ofstream(path) << "klingon\n";
    EXPECT_EQ(LoadLanguageChoice(path), LanguageChoice::Auto);
}

TEST(AnswerCommandLine, AnswersHelpAndVersionAndRefusesEverythingElse) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<int> exitCode;
        const char* out;  // a part of the standard output, or nothing expected there
        const char* err;
    };
    const Case cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--help"}, 0, "Usage: lumochron [OPTIONS]", ""},
        {{"-h"}, 0, "LUMOCHRON_CONFIG", ""},
        {{"--version"}, 0, "lumochron " LUMO_VERSION, ""},
        {{"Set.ini"}, 2, "", "takes no arguments"},
        {{"--config", "x"}, 2, "", "takes no arguments"},
        {{"-platform", "xcb"}, 2, "", "takes no arguments"},
    };
    for (const Case& c : cases) {
        // The program's name comes first, so the case without arguments has a count of 1 and must
        // yield no exit code.
        std::vector<const char*> argv{"/usr/bin/lumochron"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::ostringstream out;
        std::ostringstream err;
        const std::string shown = argv.size() > 1 ? argv[1] : "(none)";
        EXPECT_EQ(AnswerCommandLine(static_cast<int>(argv.size()), argv.data(), out, err),
                  c.exitCode)
            << shown;
        // Searching for an empty string succeeds in any text, so this emptiness check is what
        // proves that a stream stayed silent.
        EXPECT_EQ(out.str().empty(), c.out[0] == '\0') << shown << ": " << out.str();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << shown << ": " << out.str();
        EXPECT_EQ(err.str().empty(), c.err[0] == '\0') << shown << ": " << err.str();
        EXPECT_NE(err.str().find(c.err), std::string::npos) << shown << ": " << err.str();
    }
}

TEST(LanguageFor, AutoFollowsTheLocale) {
    EXPECT_EQ(LanguageFor(LanguageChoice::English), Language::English);
    EXPECT_EQ(LanguageFor(LanguageChoice::SimplifiedChinese), Language::Chinese);
    // LC_ALL takes precedence over LC_MESSAGES and LANG, so the locale of the machine does not
    // decide the result.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(LanguageFor(LanguageChoice::Auto), Language::Chinese);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(LanguageFor(LanguageChoice::Auto), Language::English);
    unsetenv("LC_ALL");
}

}  // namespace
