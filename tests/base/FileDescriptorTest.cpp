#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/FileDescriptor.h"

namespace {

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Moving hands the descriptor on without closing it; it is closed once, by its last
// owner, and an assignment closes the one it replaces.
TEST(FileDescriptorTest, MovingHandsOnOwnership) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int read = ends[0];
    const int write = ends[1];
    {
        FileDescriptor first(read);
        FileDescriptor second(std::move(first));
        EXPECT_EQ(first.Get(), -1);
        EXPECT_EQ(second.Get(), read);
        EXPECT_TRUE(IsOpen(read));

        FileDescriptor third(write);
        third = std::move(second);
        EXPECT_FALSE(IsOpen(write));
        EXPECT_TRUE(IsOpen(read));
        EXPECT_EQ(third.Get(), read);
    }
    EXPECT_FALSE(IsOpen(read));
}

}  // namespace
