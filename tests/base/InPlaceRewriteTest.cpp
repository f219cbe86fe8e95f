#include "base/InPlaceRewrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// A file in memory on a file system of `capacity` bytes, whose operation number
// `failAt` (counted from 1) fails with EIO after doing half of its work.
class MemoryFile : public InPlaceFile {
public:
    MemoryFile(std::string bytes, std::size_t capacity, int failAt)
        : bytes(std::move(bytes)), m_capacity(capacity), m_failAt(failAt) {}

    int WriteAt(std::uint64_t offset, std::string_view data) override {
        const bool fails = ++m_operations == m_failAt;
        if (fails) {
            data = data.substr(0, data.size() / 2);
        }
        const std::size_t room = offset < m_capacity ? m_capacity - offset : 0;
        const bool full = data.size() > room;
        data = data.substr(0, std::min(data.size(), room));
        if (bytes.size() < offset + data.size()) {
            bytes.resize(offset + data.size());
        }
        bytes.replace(offset, data.size(), data);
        writes.push_back(offset);
        return fails ? EIO : full ? ENOSPC : 0;
    }
    int Truncate(std::uint64_t length) override {
        if (++m_operations == m_failAt) {
            return EIO;
        }
        bytes.resize(length);
        return 0;
    }
    int Flush() override { return ++m_operations == m_failAt ? EIO : 0; }

    std::string bytes;
    std::vector<std::uint64_t> writes;  // the offsets written, in turn

private:
    std::size_t m_capacity;
    int m_failAt;
    int m_operations = 0;
};

struct RewriteCase {
    const char* name;
    std::string old;
    std::string text;
    std::size_t capacity;
    int failAt;  // 0: none
    int error;   // what the rewrite gives
    // The old text stands, but bytes beyond it that could not be cut off follow.
    bool oldAtTheStart = false;
};

// A refused write leaves the old bytes, whichever step the system refuses; a rewrite
// that goes through leaves the new ones.
TEST(InPlaceRewriteTest, ARefusedWriteLeavesTheOldBytes) {
    const std::string old = "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\n";
    const std::string longer = old + "[Screen2]\r\nIpAddress=10.0.0.2\r\n";
    const std::string shorter = "[INIT]\r\nnCount=0\r\n";
    const std::string same = "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.9\r\n";
    const RewriteCase cases[] = {
        {"longer", old, longer, 4096, 0, 0},
        {"shorter", old, shorter, 4096, 0, 0},
        {"as long", old, same, 4096, 0, 0},
        {"longer on a full disk", old, longer, old.size() + 3, 0, ENOSPC},
        {"longer, reserving fails", old, longer, 4096, 1, EIO},
        {"longer on a full disk, cutting back fails too", old, longer, old.size() + 3, 2, ENOSPC,
         true},
        {"longer, writing the start fails", old, longer, 4096, 2, EIO},
        {"longer, flushing fails", old, longer, 4096, 3, EIO},
        {"shorter, writing the start fails", old, shorter, 4096, 1, EIO},
        {"shorter, cutting fails", old, shorter, 4096, 2, EIO},
        {"shorter, flushing fails", old, shorter, 4096, 3, EIO},
        {"as long, writing fails", old, same, 4096, 1, EIO},
        {"as long, flushing fails", old, same, 4096, 2, EIO},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file(c.old, c.capacity, c.failAt);
        EXPECT_EQ(RewriteKeepingOld(file, c.old, c.text), c.error);
        if (c.error == 0) {
            EXPECT_EQ(file.bytes, c.text);
        } else if (c.oldAtTheStart) {
            EXPECT_EQ(file.bytes.substr(0, c.old.size()), c.old);
        } else {
            EXPECT_EQ(file.bytes, c.old);
        }
    }
}

// The length a longer text needs is taken before a byte of the old text changes.
TEST(InPlaceRewriteTest, ALongerTextWritesPastTheEndFirst) {
    const std::string old = "[INIT]\r\nnCount=0\r\n";
    MemoryFile file(old, 4096, 0);
    ASSERT_EQ(RewriteKeepingOld(file, old, old + "[Screen1]\r\n"), 0);
    ASSERT_FALSE(file.writes.empty());
    EXPECT_EQ(file.writes.front(), old.size());
}

}  // namespace
