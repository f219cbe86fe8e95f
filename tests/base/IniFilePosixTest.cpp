#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/IniFile.h"
#include "tests/cardlist/TempDir.h"

// The settings file's replacement where files carry POSIX's permission bits and
// symbolic links, and a user may write a file in a directory it may not write.

namespace {

TEST(UpdateIniFileTest, KeepsThePermissions) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, "[INIT]\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "x", 1); }));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Links planted where a temporary file could be expected are never written through:
// the temporary file is made anew under a name no other user can foresee.
TEST(UpdateIniFileTest, DoesNotWriteThroughALinkInPlaceOfTheTemporary) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    const std::string victim = dir.File("victim");
    WriteBytes(path, "[INIT]\r\n");
    WriteBytes(victim, "keep");
    std::filesystem::create_symlink(victim, path + ".tmp");
    std::filesystem::create_symlink(victim, path + ".tmp-XXXXXX");
    EXPECT_TRUE(UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "x", 1); }));
    EXPECT_EQ(ReadBytes(victim), "keep");
    EXPECT_EQ(ReadBytes(path), "[INIT]\r\nx=1\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
}

// Runs the update as a user who may write the file but not the directory: as root,
// in a child that becomes nobody; otherwise with the directory made read-only.
bool UpdateWithoutDirectoryRights(const TempDir& dir, const std::string& path,
                                  const std::function<bool(IniFile&)>& edit) {
    if (geteuid() != 0) {
        chmod(dir.Path().c_str(), 0555);
        const bool updated = static_cast<bool>(UpdateIniFile(path, edit));
        chmod(dir.Path().c_str(), 0700);
        return updated;
    }
    chmod(dir.Path().c_str(), 0755);
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped && UpdateIniFile(path, edit) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(UpdateIniFileTest, RewritesInPlaceWhenTheDirectoryRefusesTheTemporary) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, "[INIT]\r\nTimer=123456789\r\n; a comment\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_TRUE(UpdateWithoutDirectoryRights(
        dir, path, [](IniFile& file) { return file.WriteInt("INIT", "Timer", 1); }));
    EXPECT_EQ(ReadBytes(path), "[INIT]\r\nTimer=1\r\n; a comment\r\n") << "cut to the new length";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);

    // Neither a file that is not writable nor a missing one is made there.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    if (geteuid() == 0) {
        EXPECT_FALSE(UpdateWithoutDirectoryRights(
            dir, path, [](IniFile& file) { return file.WriteInt("INIT", "Timer", 2); }));
        EXPECT_EQ(ReadBytes(path), "[INIT]\r\nTimer=1\r\n; a comment\r\n");
    }
    const std::string missing = dir.File("Other.ini");
    EXPECT_FALSE(UpdateWithoutDirectoryRights(
        dir, missing, [](IniFile& file) { return file.WriteInt("INIT", "Timer", 2); }));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
