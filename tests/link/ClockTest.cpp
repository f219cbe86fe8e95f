#include "link/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

// The broken-down local time is the second the fine clock is in, also in the first
// milliseconds after the clock turns a second: a set-time body made just after a
// boundary must carry the new second. (The C library's time() lags the fine clock
// by up to a kernel tick, sometimes by none.) Reads both clocks in a loop across
// two boundaries.
TEST(SystemClockTest, LocalNowIsTheSecondOfNowAcrossABoundary) {
    const Clock& clock = Clock::System();
    const Clock::TimePoint end = NextSecond(clock.Now()) + std::chrono::milliseconds(1020);
    int lagging = 0;
    for (Clock::TimePoint before = clock.Now(); before < end; before = clock.Now()) {
        std::tm local = clock.LocalNow();
        const Clock::TimePoint after = clock.Now();
        const std::time_t seconds = timegm(&local) - local.tm_gmtoff;
        if (seconds < std::chrono::system_clock::to_time_t(before) ||
            seconds > std::chrono::system_clock::to_time_t(after)) {
            ++lagging;
        }
    }
    EXPECT_EQ(lagging, 0);
}

}  // namespace
