/*
 * Runs the file-writing functions against real paths and compares both the reason they give and
 * what is left on disk, bytes and file type alike. Plain text goes through ReplaceFile with a
 * callback that supplies it, while settings edits go through UpdateIniFile, which reads, edits and
 * writes under the file's lock. Each case sets up a path in a new directory, writes once and then
 * inspects the path, so a refusal must show as a message and as an unchanged target. The language
 * test changes a setting that outlasts it and puts English back at the end.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "base/IniFile.h"
#include "res/StringTable.h"
#include "tests/cardlist/TempDir.h"

namespace {

// The callback gives a text every time, so a failed outcome comes from the path and not from the
// text. It holds `text` by reference and must be called before ReplaceFile returns.
FileOutcome Write(const std::string& path, const std::string& text) {
    return ReplaceFile(path, [&text] { return std::optional<std::string>(text); });
}

// One row of the table: `make` prepares the path, the test writes "new" there, and `check` looks
// at what remains.
struct TargetCase {
    const char* name;
    // Making a device node and giving a link to another user both need root; without it the row is
    // passed over.
    bool rootOnly;
    // Makes what stands at `path` (in a directory of root's); gives what a write must
    // leave there, checked by `check`.
    std::function<void(const TempDir& dir, const std::string& path)> make;
    bool written;         // the write succeeds
    // Looked for as a substring, so the "" of a successful row matches whatever the message is.
    const char* message;  // else part of the reason
    std::function<void(const TempDir& dir, const std::string& path)> check;
};

// Only regular files are replaced: a device or FIFO is written through, a link is
// followed only as protected_symlinks would, anything else is refused.
// The system's reason stands alone for a caller whose own text names the file.
TEST(FileOutcomeTest, ReasonLeavesOutThePath) {
    // The message is the path, a colon and the system's text for ENOTDIR; the reason is that text
    // alone.
    const FileOutcome system = FileOutcome::SystemError("/a/Set.ini", ENOTDIR);
    EXPECT_EQ(system.Message(), "/a/Set.ini: Not a directory");
    EXPECT_EQ(system.Reason(), "Not a directory");
    // A text given to Failed is kept whole, so a path inside it stays in the reason too.
    const FileOutcome other = FileOutcome::Failed("another program holds the lock on /a/Set.ini");
    EXPECT_EQ(other.Reason(), other.Message());
    EXPECT_EQ(FileOutcome().Reason(), "");
}

TEST(ReplaceFileTest, WhatStandsAtThePathDecidesHowItIsWritten) {
    const std::vector<TargetCase> cases = {
        {"a character device is written through", true,
         [](const TempDir&, const std::string& path) {
             ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // null
         },
         true, "",
         [](const TempDir&, const std::string& path) {
             // lstat looks at the node itself. Had the write put a regular file in its place, the
             // type and the device number would differ.
             struct stat info {};
             ASSERT_EQ(lstat(path.c_str(), &info), 0);
             EXPECT_TRUE(S_ISCHR(info.st_mode));
             EXPECT_EQ(info.st_rdev, makedev(1, 3));
         }},
        {"a link of the user's is followed", false,
         [](const TempDir& dir, const std::string& path) {
             WriteBytes(dir.File("target.ini"), "old");
             // The target is relative and so is resolved from the link's own directory, not from
             // the working directory of the test.
             std::filesystem::create_symlink("target.ini", path);
         },
         true, "",
         [](const TempDir& dir, const std::string& path) {
             EXPECT_TRUE(std::filesystem::is_symlink(path));
             EXPECT_EQ(ReadBytes(dir.File("target.ini")), "new");
         }},
        {"another user's link is not followed", true,
         [](const TempDir& dir, const std::string& path) {
             WriteBytes(dir.File("target.ini"), "old");
             std::filesystem::create_symlink(dir.File("target.ini"), path);
             // lchown changes the owner of the link; chown would follow it and change target.ini
             // instead.
             ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
         },
         false, "a symbolic link of user 65534",
         [](const TempDir& dir, const std::string& path) {
             EXPECT_TRUE(std::filesystem::is_symlink(path));
             EXPECT_EQ(ReadBytes(dir.File("target.ini")), "old");
         }},
        {"a directory is refused", false,
         [](const TempDir&, const std::string& path) { std::filesystem::create_directory(path); },
         false, "Is a directory",
         [](const TempDir&, const std::string& path) {
             EXPECT_TRUE(std::filesystem::is_directory(path));
         }},
    };
    for (const TargetCase& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.rootOnly && geteuid() != 0) {
            // Going on to the next row, rather than skipping the test, keeps the rows that need no
            // root running for ordinary users.
            continue;
        }
        // A new directory for each row, since the rows all use the name Set.ini and leave
        // different kinds of file there.
        TempDir dir;
        const std::string path = dir.File("Set.ini");
        test.make(dir, path);
        const FileOutcome outcome = Write(path, "new");
        EXPECT_EQ(static_cast<bool>(outcome), test.written) << outcome.Message();
        EXPECT_NE(outcome.Message().find(test.message), std::string::npos) << outcome.Message();
        test.check(dir, path);
        // No temporary may stay behind, whether the write went through or was refused.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("Set.ini.tmp"));
        }
    }
}

TEST(ReplaceFileTest, AFifoIsWrittenThrough) {
    TempDir dir;
    const std::string path = dir.File("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for writing waits for a reader, so the reader needs its own thread. Without
    // launch::async the read could be put off until get(), and the write before it would wait for
    // ever.
    std::future<std::string> read =
        std::async(std::launch::async, [&path] { return ReadBytes(path); });
    EXPECT_TRUE(Write(path, "ip,model,port\n"));
    // The reader sees the end of the text once the writer has closed its end; get() waits for
    // that.
    EXPECT_EQ(read.get(), "ip,model,port\n");
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A writer that holds the file's lock beyond the deadline makes the write fail with a
// message instead of blocking it for ever.
TEST(ReplaceFileTest, ALockHeldLongerThanTheDeadlineIsSaid) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, "[INIT]\r\n");
    // A flock belongs to the open file, not to the process, so this second descriptor stands in
    // for another program. Read access is enough for an exclusive lock.
    const int holder = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const FileOutcome outcome =
        UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "x", 1); });
    const auto waited = std::chrono::steady_clock::now() - start;
    // Closing the only descriptor releases the lock, which lets the same update succeed at the
    // end.
    close(holder);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.Message(), "another program holds the lock on " + path + " (waited 5 s)");
    // One second less than the 5 s in the message, as room for timing; the point is that the
    // update did wait.
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_EQ(ReadBytes(path), "[INIT]\r\n");
    EXPECT_TRUE(UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "x", 1); }));
}

// A UTF-16 file is not read as an empty one, so nothing is ever added to it.
TEST(ReplaceFileTest, AUtf16FileIsNeitherReadNorWritten) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    // The length is given because the text holds zero bytes: 2 for the mark and 8 characters of 2
    // bytes make 18. Without it the string would end after the third byte.
    const std::string utf16("\xFF\xFE[\0I\0N\0I\0T\0]\0\r\0\n\0", 18);
    WriteBytes(path, utf16);
    IniFile file;
    const FileOutcome read = IniFile::Read(path, file);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.Message(), path +
                                  ": saved as UTF-16 (\"Unicode\"), which cannot be read; "
                                  "save it as ANSI or UTF-8");
    EXPECT_FALSE(UpdateIniFile(path, [](IniFile& ini) { return ini.WriteInt("INIT", "x", 1); }));
    EXPECT_EQ(ReadBytes(path), utf16);

    // A UTF-8 byte-order mark is passed over, and kept.
    WriteBytes(path, "\xEF\xBB\xBF[INIT]\r\nnCount=0\r\n");
    // Were the mark taken as part of the first line, [INIT] would not be found and a second
    // section would be added; the exact comparison below rules that out.
    EXPECT_TRUE(
        UpdateIniFile(path, [](IniFile& ini) { return ini.WriteInt("INIT", "nCount", 2); }));
    EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF[INIT]\r\nnCount=2\r\n");
}

// The reasons a file is not read are told in the language of the texts.
TEST(ReplaceFileTest, ReasonsAreToldInTheChosenLanguage) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    // High byte first here, the other byte order from the test above. Its 12 bytes also exceed the
    // limit of 4 used below.
    WriteBytes(path, std::string("\xFE\xFF\0[\0I\0N\0I\0T\0]", 12));
    const struct {
        Language language;
        std::string utf16;
        std::string overLimit;
    } cases[] = {
        {Language::English,
         path + ": saved as UTF-16 (\"Unicode\"), which cannot be read; save it as ANSI or UTF-8",
         path + ": longer than the limit of 4 bytes"},
        {Language::Chinese, path + "：以 UTF-16（“Unicode”）保存，无法读取；请另存为 ANSI 或 UTF-8",
         path + "：超过 4 字节的上限"},
    };
    for (const auto& expected : cases) {
        SetLanguage(expected.language);
        IniFile file;
        EXPECT_EQ(IniFile::Read(path, file).Message(), expected.utf16);
        std::string text;
        EXPECT_EQ(ReadFile(path, text, 4).Message(), expected.overLimit);
    }
    // Later tests in the same process compare English messages.
    SetLanguage(Language::English);
}

}  // namespace
