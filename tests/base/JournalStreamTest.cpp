#include "base/JournalStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/cardlist/TempDir.h"

namespace {

// Journald names its stream by device and inode; output redirected elsewhere since
// (a pipe, a file) is not the journal, nor is a stream it does not name.
TEST(JournalStreamTest, IsTheStreamJournaldNamed) {
    TempDir dir;
    const std::string path = dir.File("stream");
    WriteBytes(path, "");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat status {};
    ASSERT_EQ(fstat(fd, &status), 0);
    const std::string named = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    struct Case {
        std::optional<std::string> stream;
        bool journal;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {"", false},
        {named, true},
        {std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino + 1), false},
        {named + "x", false},
        {"journal", false},
    };
    for (const Case& c : cases) {
        if (c.stream) {
            setenv("JOURNAL_STREAM", c.stream->c_str(), 1);
        } else {
            unsetenv("JOURNAL_STREAM");
        }
        EXPECT_EQ(IsJournalStream(fd), c.journal) << c.stream.value_or("unset");
    }
    unsetenv("JOURNAL_STREAM");
    close(fd);
}

}  // namespace
