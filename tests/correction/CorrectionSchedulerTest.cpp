/*
 * Plays the timers by hand to check when the scheduler corrects, in which mode, and what it tells.
 * A test calls the scheduler's handlers as its owner would, and the scheduler answers by arming
 * timers, calling the sender and telling events, which the doubles keep. OnAutoCorrect is a
 * toggle: it starts automatic correction when stopped and stops it when running, so a test that
 * starts twice must stop in between. An IP pass starts within the call, while an aligned broadcast
 * leaves when the boundary timer is played afterwards.
 */
#include "correction/CorrectionScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/correction/CorrectionDoubles.h"

namespace {

using namespace std::chrono_literals;

// The unit indexes OnAutoCorrect takes; 2 is hours and appears below as a bare number.
constexpr int kSeconds = 0, kMinutes = 1, kDays = 3;
constexpr CorrectionMode kBroadcast = CorrectionMode::Broadcast, kIp = CorrectionMode::Ip,
                         kNone = CorrectionMode::None;

class SchedulerTest : public ::testing::Test {
protected:
    // Events heard from the last call to Forget on.
    const std::vector<Event>& Events() const { return events.events; }
    void Forget() { events.events.clear(); }
    // Needs an OnTick before it, as there is no tick to look into until then.
    std::optional<std::chrono::seconds> Left() const { return events.tick->left; }

    // The boundary timer fires: the clock has moved on by its delay.
    void FireBoundary() {
        // With no shot armed this does nothing, so a test may call it after an IP pass or more
        // often than needed.
        if (timers.boundary) {
            // The clock moves first, as the scheduler reads it to see whether the second has come.
            // The shot is emptied before the callback, because a failed broadcast arms the next
            // one from within it and a later reset would wipe that out.
            clock.Advance(*timers.boundary);
            timers.boundary.reset();
            scheduler.OnBoundaryTimer();
        }
    }
    // Timer 2 fires, and the broadcast it starts goes out at its second.
    void Interval() {
        scheduler.OnIntervalTimer();
        FireBoundary();
    }

    RecordingTimers timers;
    RecordingEvents events;
    CountingSender sender;
    TestClock clock;
    TestClockSync sync;
    // Declared last: members are built in this order, so the doubles handed over here already
    // exist, and they outlive the scheduler.
    CorrectionScheduler scheduler{timers, events, sender, clock, sync};
};

TEST(CorrectionModeTest, ModeOfAnIndexAndBack) {
    EXPECT_EQ(CorrectionModeAt(0), kBroadcast);
    EXPECT_EQ(CorrectionModeAt(1), kIp);
    for (const int index : {-1, 2, 5}) {
        EXPECT_EQ(CorrectionModeAt(index), kNone) << index;
    }
    // None turns back into -1, so 2 and 5 would not return to themselves and are left out here.
    for (const int index : {-1, 0, 1}) {
        EXPECT_EQ(ModeIndex(CorrectionModeAt(index)), index);
    }
}

TEST_F(SchedulerTest, StartArmsTheIntervalAndSendsNothing) {
    scheduler.OnAutoCorrect("10", kSeconds);

    EXPECT_EQ(Events(), std::vector<Event>{event::Started{kBroadcast}});
    EXPECT_EQ(timers.interval, 10s);
    EXPECT_TRUE(scheduler.bRunning);
    // One more than the interval: a tick takes off a second before it tells what is left, so the
    // first shows 10 and not 9.
    EXPECT_EQ(scheduler.nReload, 11s);
    EXPECT_EQ(sender.broadcasts + sender.passes, 0);
}

TEST_F(SchedulerTest, CountdownShowsTheIntervalAtTheFirstTickThenCountsDown) {
    scheduler.OnAutoCorrect("10", kSeconds);
    scheduler.OnTick();
    EXPECT_EQ(Left(), 10s);
    EXPECT_EQ(events.tick->now.tm_sec, 9);
    clock.Advance(1);
    scheduler.OnTick();
    EXPECT_EQ(Left(), 9s);
    EXPECT_EQ(events.tick->now.tm_sec, 10);

    // Eight more ticks bring the countdown from 9 to 1, where timer 2 would fire. The clock stands
    // still meanwhile, as the countdown goes by ticks and not by time.
    for (int i = 0; i < 8; ++i) {
        scheduler.OnTick();
    }
    Forget();
    Interval();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_EQ(Events(), std::vector<Event>{event::CorrectionSent{kBroadcast}});
    scheduler.OnTick();
    EXPECT_EQ(Left(), 10s);
}

TEST_F(SchedulerTest, TickWhileStoppedHasNoCountdown) {
    scheduler.OnTick();
    ASSERT_TRUE(events.tick);
    EXPECT_FALSE(Left());
    EXPECT_TRUE(events.tick->synchronised);
    EXPECT_TRUE(Events().empty());
}

struct RefusedInterval {
    const char* text;
    int unit;
};

// Found by argument-dependent lookup, so it must stay in the struct's namespace; a failing case is
// then shown by text and unit, not as raw bytes.
void PrintTo(const RefusedInterval& interval, std::ostream* out) {
    *out << '"' << interval.text << "\" unit " << interval.unit;
}

// WithParamInterface and not TestWithParam, because SchedulerTest already brings in
// ::testing::Test.
class RefusedIntervalTest : public SchedulerTest,
                            public ::testing::WithParamInterface<RefusedInterval> {};

TEST_P(RefusedIntervalTest, IsToldAndStaysStopped) {
    scheduler.OnAutoCorrect(GetParam().text, GetParam().unit);
    EXPECT_EQ(Events(), std::vector<Event>{event::IntervalRefused{}});
    EXPECT_FALSE(scheduler.bRunning);
    EXPECT_FALSE(timers.interval);
}

// The edges: 9 s is one below the shortest interval of 10 s, zero is refused in larger units too,
// and -1 is no unit. The last number does not fit in 64 bits, and reading it must still end in a
// refusal.
INSTANTIATE_TEST_SUITE_P(Scheduler, RefusedIntervalTest,
                         ::testing::Values(RefusedInterval{"9", kSeconds},
                                           RefusedInterval{"0", kMinutes},
                                           RefusedInterval{"0", kDays}, RefusedInterval{"10", -1},
                                           RefusedInterval{"-99999999999999999999", kDays}));

TEST_F(SchedulerTest, EmptyIntervalTextDoesNothingAtAll) {
    // Unlike a refused text, an empty one is not even told. That holds while stopped; a running
    // scheduler is stopped by it, as PeriodsForTheDocumentedExamples relies on.
    scheduler.OnAutoCorrect("", kSeconds);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(scheduler.bRunning);
}

struct AcceptedInterval {
    const char* text;
    int unit;
    // Two days give 2 * 86400 = 172800; beyond the longest interval it is the cut value, not the
    // product.
    long long seconds;  // the interval that results
};

void PrintTo(const AcceptedInterval& interval, std::ostream* out) {
    *out << '"' << interval.text << "\" unit " << interval.unit;
}

class AcceptedIntervalTest : public SchedulerTest,
                             public ::testing::WithParamInterface<AcceptedInterval> {};

// Timer 2 is armed with periods of at most a day; a correction goes out after
// exactly the interval's worth of periods, never earlier.
TEST_P(AcceptedIntervalTest, FiresAfterExactlyTheInterval) {
    const long long seconds = GetParam().seconds;
    scheduler.OnAutoCorrect(GetParam().text, GetParam().unit);
    ASSERT_TRUE(scheduler.bRunning);
    ASSERT_TRUE(timers.interval);
    const long long periodMs = timers.interval->count();
    ASSERT_GT(periodMs, 0);
    ASSERT_LE(periodMs, 86400000);
    // The period must divide the interval without a rest, or no count of periods could meet it
    // exactly. Two days at 86400000 ms make 172800000 / 86400000 = 2 periods.
    ASSERT_EQ(seconds * 1000 % periodMs, 0);
    const long long periods = seconds * 1000 / periodMs;

    scheduler.OnTick();
    EXPECT_EQ(Left(), std::chrono::seconds(seconds));

    // Stops one firing short of the full count: with 2 periods it fires once, and nothing may have
    // gone out yet.
    for (long long i = 1; i < periods; ++i) {
        Interval();
    }
    EXPECT_EQ(sender.broadcasts, 0);
    Interval();
    EXPECT_EQ(sender.broadcasts, 1);
    // Reloaded to the interval plus the second the next tick takes off. For the longest interval
    // that is 2147483647, the largest signed 32-bit value.
    EXPECT_EQ(scheduler.nCountdown, std::chrono::seconds(seconds + 1));

    // The second round shows that the count of periods starts over after a correction.
    for (long long i = 1; i < periods; ++i) {
        Interval();
    }
    EXPECT_EQ(sender.broadcasts, 1);
    Interval();
    EXPECT_EQ(sender.broadcasts, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, AcceptedIntervalTest,
    ::testing::Values(AcceptedInterval{"10", kSeconds, 10}, AcceptedInterval{"1", kMinutes, 60},
                      AcceptedInterval{"007", kMinutes, 420}, AcceptedInterval{"2", kDays, 172800},
                      AcceptedInterval{"50", kDays, 4320000},
                      AcceptedInterval{"365", kDays, 31536000},
                      AcceptedInterval{"25", 2, 90000},            // hours: steps of 45000 s
                      AcceptedInterval{"86413", kSeconds, 86413},  // a prime: steps of 1 s
                      // Beyond the longest interval: cut to it, the countdown still fits.
                      AcceptedInterval{"99999999999999", kSeconds, 2147483646},
                      AcceptedInterval{"99999999999999999999999", kDays, 2147483646}));

TEST_F(SchedulerTest, PeriodsForTheDocumentedExamples) {
    scheduler.OnAutoCorrect("10", kSeconds);
    EXPECT_EQ(timers.interval, 10s);
    // Stops the running correction; without it the next call would be taken as the stop and arm
    // nothing.
    scheduler.OnAutoCorrect("", kSeconds);
    scheduler.OnAutoCorrect("1", kMinutes);
    EXPECT_EQ(timers.interval, 60s);
    scheduler.OnAutoCorrect("", kSeconds);
    scheduler.OnAutoCorrect("2", kDays);
    EXPECT_EQ(timers.interval, 86400s);
}

// The stop disarms timer 2 and tells the mode again, as the controls of the mode
// take input again.
TEST_F(SchedulerTest, StopDisarmsAndTellsTheMode) {
    scheduler.OnModeChange(kIp);
    scheduler.OnAutoCorrect("10", kSeconds);
    Forget();
    scheduler.OnAutoCorrect("10", kSeconds);

    EXPECT_EQ(Events(), (std::vector<Event>{event::Stopped{}, event::ModeChanged{kIp}}));
    EXPECT_FALSE(timers.interval);
    EXPECT_FALSE(scheduler.bRunning);
}

TEST_F(SchedulerTest, RestartResetsTheCountdownAndSavesAgain) {
    scheduler.OnAutoCorrect("10", kSeconds);
    // Four ticks bring the countdown from 11 to 7, so the 20 seen below shows that the restart
    // reloaded it.
    for (int i = 0; i < 4; ++i) {
        scheduler.OnTick();
    }
    scheduler.OnAutoCorrect("10", kSeconds);  // stop
    scheduler.OnAutoCorrect("20", kSeconds);
    scheduler.OnTick();
    EXPECT_EQ(Left(), 20s);
    EXPECT_EQ(timers.interval, 20s);
    EXPECT_EQ(events.Count<event::Started>(), 2u);
}

TEST_F(SchedulerTest, IntervalInIpModeStartsAPass) {
    scheduler.OnModeChange(kIp);
    scheduler.OnAutoCorrect("10", kSeconds);
    Forget();
    scheduler.OnIntervalTimer();
    EXPECT_EQ(Events(), std::vector<Event>{event::CorrectionSent{kIp}});
    EXPECT_EQ(sender.passes, 1);
}

struct TimingTestCase {
    CorrectionMode mode;
    bool underWay;
    std::vector<Event> events;
    int broadcasts;
    int passes;
};

void PrintTo(const TimingTestCase& test, std::ostream* out) {
    *out << "mode " << ModeName(test.mode) << (test.underWay ? " under way" : "");
}

class TimingTest : public SchedulerTest, public ::testing::WithParamInterface<TimingTestCase> {};

TEST_P(TimingTest, CorrectsOnceInTheCurrentMode) {
    scheduler.OnModeChange(GetParam().mode);
    sender.underWay = GetParam().underWay;
    // A correction asked for by hand must leave the interval's countdown as it was.
    const std::chrono::seconds countdown = scheduler.nCountdown;
    Forget();

    scheduler.OnTimingTest();

    EXPECT_EQ(Events(), GetParam().events);
    // Even on a whole second an aligned broadcast goes through the boundary timer; an IP pass or
    // no mode arms nothing.
    EXPECT_EQ(timers.boundary.has_value(), GetParam().broadcasts > 0);
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, GetParam().broadcasts);
    EXPECT_EQ(sender.passes, GetParam().passes);
    EXPECT_EQ(scheduler.nCountdown, countdown);
    EXPECT_FALSE(timers.interval);
}

// A pass under way gives Skipped without a CorrectionSent. With no mode the request is not told at
// all, whereas an interval that runs out with no mode is.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimingTest,
    ::testing::Values(TimingTestCase{kBroadcast, false, {event::CorrectionSent{kBroadcast}}, 1, 0},
                      TimingTestCase{kIp, false, {event::CorrectionSent{kIp}}, 0, 1},
                      TimingTestCase{kIp, true, {event::Skipped{SkipReason::PassUnderWay}}, 0, 0},
                      TimingTestCase{kNone, false, {}, 0, 0}));

// With no mode the interval still tells a correction in that mode, and nothing goes
// out.
TEST_F(SchedulerTest, ModeWithoutSelectionSendsNothing) {
    scheduler.OnModeChange(kNone);
    EXPECT_EQ(Events(), std::vector<Event>{event::ModeChanged{kNone}});

    Forget();
    scheduler.OnAutoCorrect("10", kSeconds);
    Interval();
    scheduler.OnAutoCorrect("10", kSeconds);  // stop
    scheduler.OnTimingTest();
    FireBoundary();
    EXPECT_EQ(Events(), (std::vector<Event>{event::Started{kNone}, event::CorrectionSent{kNone},
                                            event::Stopped{}, event::ModeChanged{kNone}}));
    EXPECT_EQ(sender.broadcasts + sender.passes, 0);
}

}  // namespace

namespace {

struct TimeJumpCase {
    const char* name;
    CorrectionMode mode;
    bool running;
    bool underWay;  // a pass of the sender is under way
    int broadcasts;
    int passes;
};

void PrintTo(const TimeJumpCase& test, std::ostream* out) {
    *out << test.name;
}

class TimeJumpTest : public SchedulerTest, public ::testing::WithParamInterface<TimeJumpCase> {};

// A set clock or a new UTC offset corrects at once, in the mode, while automatic
// correction runs and no correction is under way.
TEST_P(TimeJumpTest, CorrectsOnceWhileRunningAndIdle) {
    scheduler.OnModeChange(GetParam().mode);
    if (GetParam().running) {
        scheduler.OnAutoCorrect("10", kSeconds);
    }
    sender.underWay = GetParam().underWay;
    const std::chrono::seconds countdown = scheduler.nCountdown;
    Forget();

    scheduler.OnTimeJump(ClockChangeWatch::Change::OffsetChanged);
    FireBoundary();

    // A case expects at most one correction, and this decides both the CorrectionSent event and
    // the flag of ClockStepped.
    const bool corrects = GetParam().broadcasts + GetParam().passes > 0;
    std::vector<Event> expected;
    if (corrects) {
        expected.push_back(event::CorrectionSent{GetParam().mode});
    }
    // The step is told after the correction it caused. A jump during a pass gives the flag false
    // and no Skipped event.
    expected.push_back(event::ClockStepped{ClockChangeWatch::Change::OffsetChanged, corrects});
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(sender.broadcasts, GetParam().broadcasts);
    EXPECT_EQ(sender.passes, GetParam().passes);
    EXPECT_EQ(scheduler.nCountdown, countdown);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, TimeJumpTest,
                         ::testing::Values(TimeJumpCase{"broadcast", kBroadcast, true, false, 1, 0},
                                           TimeJumpCase{"ip", kIp, true, false, 0, 1},
                                           TimeJumpCase{"ip_pass_under_way", kIp, true, true, 0, 0},
                                           TimeJumpCase{"stopped_broadcast", kBroadcast, false,
                                                        false, 0, 0},
                                           TimeJumpCase{"stopped_ip", kIp, false, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TimeJumpWhileABroadcastWaitsForItsSecondSendsItOnce) {
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnAutoCorrect("10", kSeconds);
    scheduler.OnIntervalTimer();
    EXPECT_EQ(timers.boundary, 600ms);

    // Set back an hour: the broadcast waits for the next second of the new time,
    // not for an hour.
    clock.Advance(std::chrono::seconds(-3600) + std::chrono::milliseconds(100));
    // The clock stands at 400 + 100 = 500 ms within its second, as whole hours change nothing
    // there, so 500 ms remain. The new shot replaces the old one, and the flag is false because
    // the broadcast was already waiting.
    scheduler.OnTimeJump(ClockChangeWatch::Change::ClockSet);
    EXPECT_EQ(Events().back(),
              Event(event::ClockStepped{ClockChangeWatch::Change::ClockSet, false}));
    EXPECT_EQ(timers.boundary, 500ms);
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_FALSE(timers.boundary);
}

// A broadcast that falls due inside a second waits for the next boundary; the boundary
// timer may fire a little early, and then it waits out the rest.
TEST_F(SchedulerTest, BroadcastWaitsForTheSecondBoundaryWithoutBlocking) {
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnTimingTest();
    EXPECT_EQ(timers.boundary, 600ms);
    EXPECT_TRUE(clock.Waits().empty()) << "the owner's thread waited";
    scheduler.OnTimingTest();  // again before the boundary: still one broadcast
    EXPECT_EQ(sender.broadcasts, 0);

    clock.Advance(std::chrono::milliseconds(599));
    // Called directly and not through FireBoundary, since the shot comes early: the clock is at
    // 999 ms of its second, which leaves 1 ms.
    scheduler.OnBoundaryTimer();
    EXPECT_EQ(sender.broadcasts, 0);
    EXPECT_EQ(timers.boundary, 1ms);
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 1);
    scheduler.OnBoundaryTimer();  // a stray shot sends nothing
    EXPECT_EQ(sender.broadcasts, 1);
}

TEST_F(SchedulerTest, UnalignedBroadcastGoesOutAtOnce) {
    scheduler.aligned = false;
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnTimingTest();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_FALSE(timers.boundary);
}

// A search holds port 5005 for up to 10 s: a broadcast that cannot leave tries again
// at each following second, aligned or not, eleven sends in all; each send that
// fails is told.
TEST_F(SchedulerTest, BroadcastThatCannotLeaveTriesAgainEachSecond) {
    sender.broadcastsLeave = false;
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnTimingTest();
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 1);
    // The failed send fell on the boundary itself, so the next one is a full second away.
    EXPECT_EQ(timers.boundary, 1000ms);
    scheduler.OnTimingTest();  // a retry waiting counts as the broadcast under way
    // Ten of these rounds send the retries, 1 + 10 = 11 sends; the other ten find no shot armed,
    // as the scheduler has given up.
    for (int second = 0; second < 20; ++second) {
        FireBoundary();
    }
    EXPECT_EQ(sender.broadcasts, 11);
    EXPECT_EQ(events.Count<event::BroadcastNotSent>(), 11u);
    EXPECT_FALSE(timers.boundary);

    scheduler.aligned = false;
    clock.Advance(std::chrono::milliseconds(300));
    // A new request starts a new series. Its first send leaves at once, 300 ms into the second,
    // and fails; the retry waits for the boundary, 700 ms on.
    scheduler.OnTimingTest();
    EXPECT_EQ(sender.broadcasts, 12);
    EXPECT_EQ(timers.boundary, 700ms);
    // The retry now leaves, which adds a send but no failure and arms nothing more: 13 sends, 12
    // told as failed.
    sender.broadcastsLeave = true;
    FireBoundary();
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 13);
    EXPECT_EQ(events.Count<event::BroadcastNotSent>(), 12u);
    EXPECT_FALSE(timers.boundary);
}

TEST_F(SchedulerTest, EachTickSaysWhetherTheClockIsSynchronised) {
    sync.state.synchronised = false;
    scheduler.OnTick();
    EXPECT_FALSE(events.tick->synchronised);
    scheduler.OnAutoCorrect("10", kSeconds);
    scheduler.OnTick();
    EXPECT_FALSE(events.tick->synchronised);
    EXPECT_EQ(Left(), 10s);

    // The next tick takes this up without a restart, and the countdown runs on through the change.
    sync.state.synchronised = true;
    scheduler.OnTick();
    EXPECT_TRUE(events.tick->synchronised);
    EXPECT_EQ(Left(), 9s);
}

struct SyncCase {
    const char* name;
    bool synchronised;
    bool requireSync;
    bool corrects;
};

void PrintTo(const SyncCase& test, std::ostream* out) {
    *out << test.name;
}

class SyncTest : public SchedulerTest, public ::testing::WithParamInterface<SyncCase> {};

// The desktop program corrects with an unsynchronised clock; the service, asked to
// require a synchronised one, skips the correction and says so.
TEST_P(SyncTest, CorrectsUnlessRequiredSyncIsMissing) {
    for (const CorrectionMode mode : {kBroadcast, kIp}) {
        SCOPED_TRACE(ModeName(mode));
        // Assigning resets the counters in place, so the scheduler keeps working with the same
        // object.
        sender = CountingSender{};
        sync.state.synchronised = GetParam().synchronised;
        scheduler.requireSync = GetParam().requireSync;
        scheduler.OnModeChange(mode);
        scheduler.OnAutoCorrect("10", kSeconds);
        Forget();
        Interval();
        EXPECT_EQ(sender.broadcasts + sender.passes, GetParam().corrects ? 1 : 0);
        // CorrectionSent is told even when the correction is then skipped, so both events appear,
        // in this order, and CorrectionSent alone does not prove that something went out.
        std::vector<Event> expected = {event::CorrectionSent{mode}};
        if (!GetParam().corrects) {
            expected.push_back(event::Skipped{SkipReason::ClockUnsynchronised});
        }
        EXPECT_EQ(Events(), expected);
        // Without this the next mode's OnAutoCorrect would be the stop instead of the start.
        scheduler.OnAutoCorrect("10", kSeconds);  // stop
    }
}

INSTANTIATE_TEST_SUITE_P(Scheduler, SyncTest,
                         ::testing::Values(SyncCase{"synchronised", true, false, true},
                                           SyncCase{"unsynchronised", false, false, true},
                                           SyncCase{"required_and_there", true, true, true},
                                           SyncCase{"required_and_missing", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
