#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

#include "correction/ClockChangeWatch.h"
#include "correction/IntervalDeadline.h"
#include "tests/support/TestClock.h"

namespace {

using namespace std::chrono_literals;

TEST(ClockChangeWatchTest, ReportsANewUtcOffsetOnce) {
    TestClock clock;
    clock.SetUtcOffset(3600);
    ClockChangeWatch watch(clock);
    EXPECT_EQ(watch.Check(), ClockChangeWatch::Change::None);

    clock.Advance(std::chrono::seconds(30));  // time passing is no jump
    EXPECT_EQ(watch.Check(), ClockChangeWatch::Change::None);

    clock.SetUtcOffset(7200);  // daylight saving begins
    EXPECT_EQ(watch.Check(), ClockChangeWatch::Change::OffsetChanged);
    EXPECT_EQ(watch.Check(), ClockChangeWatch::Change::None);

    clock.SetUtcOffset(-18000);  // another time zone
    EXPECT_EQ(watch.Check(), ClockChangeWatch::Change::OffsetChanged);
}

// The timerfd stays quiet while nobody sets the clock (this test cannot set it).
TEST(ClockChangeWatchTest, QuietWhileTheClockIsNotSet) {
    TestClock clock;
    ClockChangeWatch watch(clock);
    ASSERT_GE(watch.Fd(), 0);
    pollfd fd{watch.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&fd, 1, 0), 0);
    EXPECT_EQ(watch.Check(), ClockChangeWatch::Change::None);
}

struct DeadlineCase {
    const char* name;
    std::chrono::milliseconds checkedAt;  // after arming at 0 with a 10 s period
    bool fires;
    std::chrono::milliseconds nextDue;
};

class IntervalDeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

// A loop held up for several periods gets one correction, and the next period counts
// from the moment it fired.
TEST_P(IntervalDeadlineTest, FiresOnceAndCountsOnFromNow) {
    const IntervalDeadline::Time start{};
    IntervalDeadline deadline;
    deadline.Arm(start, 10s);
    const IntervalDeadline::Time at = start + GetParam().checkedAt;
    EXPECT_EQ(deadline.Fire(at), GetParam().fires);
    EXPECT_FALSE(deadline.Fire(at));
    ASSERT_TRUE(deadline.Due());
    EXPECT_EQ(*deadline.Due() - start, GetParam().nextDue);
}

INSTANTIATE_TEST_SUITE_P(Deadline, IntervalDeadlineTest,
                         ::testing::Values(DeadlineCase{"early", 9999ms, false, 10000ms},
                                           DeadlineCase{"on_time", 10000ms, true, 20000ms},
                                           DeadlineCase{"late", 10250ms, true, 20250ms},
                                           DeadlineCase{"stalled_three_periods", 32000ms, true,
                                                        42000ms}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IntervalDeadlineTest, DisarmedNeverFires) {
    IntervalDeadline deadline;
    EXPECT_FALSE(deadline.Fire(IntervalDeadline::Time{} + 1000s));
    deadline.Arm({}, 10s);
    deadline.Disarm();
    EXPECT_FALSE(deadline.Fire(IntervalDeadline::Time{} + 1000s));
    EXPECT_FALSE(deadline.Due());
}

}  // namespace
