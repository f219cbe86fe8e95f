#include "base/Process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The start time names one process: this one's is there and stays, a child's goes
// with the child, and no two processes alive share one pid.
TEST(ProcessTest, StartTicksNameOneProcess) {
    const std::optional<std::uint64_t> own = ProcessStartTicks(getpid());
    ASSERT_TRUE(own);
    EXPECT_EQ(ProcessStartTicks(getpid()), own);
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ProcessStartTicks(child));  // ended, not yet reaped
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(ProcessStartTicks(child));
    EXPECT_FALSE(ProcessStartTicks(0));
    EXPECT_FALSE(ProcessStartTicks(-1));
}

}  // namespace
