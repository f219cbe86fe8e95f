/*
 * Drives the scheduler of time corrections by hand, with doubles for window, sender, clock and
 * clock synchronisation, so no real time passes and nothing is sent. A test stands in for the user
 * with OnAutoCorrect, OnModeChange and OnTimingTest, and for the timers with OnTick,
 * OnIntervalTimer and OnBoundaryTimer. An aligned broadcast takes two steps: the scheduler arms
 * the boundary timer in the window double, then FireBoundary moves the clock on and delivers the
 * shot that reaches the sender. An IP pass starts without that wait. The scheduler keeps its state
 * between calls, so their order within a test matters.
 */
#include "console/CorrectionScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/ControlIds.h"
#include "res/StringTable.h"
#include "tests/console/ConsoleDoubles.h"

namespace {

// Unit numbers as OnAutoCorrect takes them. The number 2 stands for hours, so 25 with unit 2 gives
// 90000 s, and -1 is refused.
constexpr int kSeconds = 0, kMinutes = 1, kDays = 3;

// The scheduler works on the very doubles held here, so a test can change its surroundings in the
// middle of a run, for example by setting sender.underWay.
class SchedulerTest : public ::testing::Test {
protected:
    // The language outlives a test, and some tests switch to Chinese; setting it here keeps the
    // English texts expected elsewhere independent of the test order.
    void SetUp() override { SetLanguage(Language::English); }

    // Calls recorded from the last call to Forget on.
    std::vector<std::string> Calls() const { return window.calls; }
    // Clears the record of calls alone. The last texts, armedMs and boundaryMs stay, so a shot
    // that is pending can still be fired afterwards.
    void Forget() { window.calls.clear(); }
    std::string Status(int id) const { return "status " + LoadResString(id); }
    std::string Caption(int id) const { return "caption " + LoadResString(id); }
    std::vector<std::string> EnableAll(bool on) const {
        std::vector<std::string> calls;
        // The order counts, because the recorded calls are compared element by element.
        for (int id : {1010, 1011, 1006, 1007, 1008, 1017, 1016, 1015}) {
            calls.push_back("enable " + std::to_string(id) + (on ? " on" : " off"));
        }
        return calls;
    }

    // The window's boundary timer fires: the clock has moved on by its delay.
    void FireBoundary() {
        // With no shot armed this does nothing, so Interval also serves IP mode and periods in
        // which no correction is due.
        if (window.boundaryMs) {
            clock.Advance(std::chrono::milliseconds(*window.boundaryMs));
            // Cleared before the handler runs, because the handler may arm the next shot; clearing
            // afterwards would wipe out a retry.
            window.boundaryMs.reset();
            scheduler.OnBoundaryTimer();
        }
    }
    // Timer 2 fires, and the broadcast it starts goes out at its second.
    void Interval() {
        scheduler.OnIntervalTimer();
        FireBoundary();
    }

    RecordingWindow window;
    CountingSender sender;
    TestClock clock;
    TestClockSync sync;
    // Declared last, since the doubles must exist before the scheduler is built on them and must
    // outlive it; members are destroyed in reverse order.
    CorrectionScheduler scheduler{window, sender, clock, sync};
};

TEST_F(SchedulerTest, StartRunsItsStepsInOrderAndSendsNothing) {
    scheduler.OnAutoCorrect("10", kSeconds);

    std::vector<std::string> expected = {Caption(570)};
    for (const std::string& call : EnableAll(false)) {
        expected.push_back(call);
    }
    // The settings are saved after the timer is armed, so a refused interval, which gets neither
    // step, is not saved.
    expected.insert(expected.end(), {Status(571), "arm 10000", "save"});
    EXPECT_EQ(Calls(), expected);
    EXPECT_TRUE(scheduler.bRunning);
    // One more than the interval: a tick counts down before it shows the number, so 11 makes the
    // first tick show the full 10.
    EXPECT_EQ(scheduler.nReload, 11);
    EXPECT_EQ(sender.broadcasts + sender.passes, 0);
}

TEST_F(SchedulerTest, CountdownShowsTheIntervalAtTheFirstTickThenCountsDown) {
    scheduler.OnAutoCorrect("10", kSeconds);
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "The current time:13:45:09  seconds leaving 10");
    clock.Advance(1);
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "The current time:13:45:10  seconds leaving 9");

    // Eight more ticks take the countdown from 9 to 1, the point at which the interval timer is
    // due.
    for (int i = 0; i < 8; ++i) {
        scheduler.OnTick();
    }
    // The clock stands on a whole second, so the boundary delay is 0 and the time shown stays
    // 13:45:10. The correction reloads the countdown to 11, and the next tick shows 10 again.
    Interval();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_EQ(window.statusLine, LoadResString(565));
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "The current time:13:45:10  seconds leaving 10");
}

TEST_F(SchedulerTest, TimeLinesWhileStopped) {
    // InitialTimeLine returns its text without calling the window, so the line of the tick below
    // is the only call recorded.
    EXPECT_EQ(scheduler.InitialTimeLine(), "Current Time：13:45:09 Stop Correct");
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "Current time:13:45:09 Timing stop");
    EXPECT_EQ(Calls(), std::vector<std::string>{"time Current time:13:45:09 Timing stop"});

    SetLanguage(Language::Chinese);
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "当前时间：13:45:09 校时停止");
}

struct RefusedInterval {
    const char* text;
    int unit;
};

// GoogleTest finds PrintTo through the argument's type and uses it to describe the parameter in
// its output, instead of dumping the bytes of the struct.
void PrintTo(const RefusedInterval& interval, std::ostream* out) {
    *out << '"' << interval.text << "\" unit " << interval.unit;
}

class RefusedIntervalTest : public SchedulerTest,
                            public ::testing::WithParamInterface<RefusedInterval> {};

TEST_P(RefusedIntervalTest, WarnsResetsTheTextAndStaysStopped) {
    scheduler.OnAutoCorrect(GetParam().text, GetParam().unit);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"warning 524 118", "interval text 10"}));
    EXPECT_FALSE(scheduler.bRunning);
}

// 9 s lies just under the shortest interval of 10 s, zero is refused in larger units too, and -1
// is a missing unit. The last text is a negative number too long for 64 bits, which must not wrap
// round into an accepted interval.
INSTANTIATE_TEST_SUITE_P(Scheduler, RefusedIntervalTest,
                         ::testing::Values(RefusedInterval{"9", kSeconds},
                                           RefusedInterval{"0", kMinutes},
                                           RefusedInterval{"0", kDays}, RefusedInterval{"10", -1},
                                           RefusedInterval{"-99999999999999999999", kDays}));

// This holds while stopped. While automatic correction runs, an empty text still stops it, as
// PeriodsForTheDocumentedExamples relies on.
TEST_F(SchedulerTest, EmptyIntervalTextDoesNothingAtAll) {
    scheduler.OnAutoCorrect("", kSeconds);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(scheduler.bRunning);
}

struct AcceptedInterval {
    const char* text;
    int unit;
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
    // Needs 64 bits: the longest interval, 2147483646 s, is multiplied by 1000 below.
    const long long seconds = GetParam().seconds;
    scheduler.OnAutoCorrect(GetParam().text, GetParam().unit);
    ASSERT_TRUE(scheduler.bRunning);
    const int periodMs = window.armedMs;
    ASSERT_GT(periodMs, 0);
    ASSERT_LE(periodMs, 86400000);
    // The period must divide the interval without remainder, or no whole number of periods could
    // hit it. For 90000 s a period of 45000 s gives two periods; a full day of 86400 s would leave
    // 3600 s over.
    ASSERT_EQ(seconds * 1000 % periodMs, 0);
    const long long periods = seconds * 1000 / periodMs;

    scheduler.OnTick();
    EXPECT_EQ(window.timeLine,
              "The current time:13:45:09  seconds leaving " + std::to_string(seconds));

    // Plays all periods but the last; for 50 days in steps of one day these are 49 shots that may
    // send nothing.
    for (long long i = 1; i < periods; ++i) {
        Interval();
    }
    EXPECT_EQ(sender.broadcasts, 0);
    Interval();
    EXPECT_EQ(sender.broadcasts, 1);
    // The one tick above had brought the countdown to the interval itself; the correction reloads
    // it to one more.
    EXPECT_EQ(scheduler.nCountdown, seconds + 1);

    // The second round proves that the count of periods starts afresh after a correction, and does
    // not fire on every shot from then on.
    for (long long i = 1; i < periods; ++i) {
        Interval();
    }
    EXPECT_EQ(sender.broadcasts, 1);
    Interval();
    EXPECT_EQ(sender.broadcasts, 2);
}

// 007 shows that leading zeros are read as decimal, giving 7 minutes or 420 s. The longest
// interval is 2147483646 s because the countdown starts one higher, at 2147483647, the largest
// signed 32-bit value.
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
    EXPECT_EQ(window.armedMs, 10000);
    // Stops the run. The same call starts and stops, and a stop does not look at the text; without
    // it the next call would stop instead of arming a new period.
    scheduler.OnAutoCorrect("", kSeconds);
    scheduler.OnAutoCorrect("1", kMinutes);
    EXPECT_EQ(window.armedMs, 60000);
    scheduler.OnAutoCorrect("", kSeconds);
    scheduler.OnAutoCorrect("2", kDays);
    EXPECT_EQ(window.armedMs, 86400000);
}

TEST_F(SchedulerTest, StopRunsItsStepsInOrder) {
    scheduler.OnModeChange(1);
    scheduler.OnAutoCorrect("10", kSeconds);
    Forget();
    // The second call with the same arguments is the stop, because correction is already running.
    scheduler.OnAutoCorrect("10", kSeconds);

    std::vector<std::string> expected = {Caption(568)};
    for (const std::string& call : EnableAll(true)) {
        expected.push_back(call);
    }
    // After enabling the whole group, the scheduler applies the rule of the mode to 1015 and 1016
    // once more. In mode 1 that repeats "on"; in mode 0 it would turn them off again.
    expected.insert(expected.end(), {"enable 1015 on", "enable 1016 on", "disarm", Status(569)});
    EXPECT_EQ(Calls(), expected);
    EXPECT_FALSE(scheduler.bRunning);
}

TEST_F(SchedulerTest, RestartResetsTheCountdownAndSavesAgain) {
    scheduler.OnAutoCorrect("10", kSeconds);
    // Four ticks leave the countdown at 7, so a restart that kept the old value would not show 20
    // below.
    for (int i = 0; i < 4; ++i) {
        scheduler.OnTick();
    }
    scheduler.OnAutoCorrect("10", kSeconds);  // stop
    scheduler.OnAutoCorrect("20", kSeconds);
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "The current time:13:45:09  seconds leaving 20");
    EXPECT_EQ(window.armedMs, 20000);
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "save"), 2);
}

TEST_F(SchedulerTest, IntervalInIpModeStartsAPassWithStatus567) {
    scheduler.OnModeChange(1);
    scheduler.OnAutoCorrect("10", kSeconds);
    EXPECT_EQ(window.statusLine, LoadResString(567));
    // The start has already shown text 567. Clearing the line proves that the interval timer
    // writes it anew.
    window.statusLine.clear();
    scheduler.OnIntervalTimer();
    EXPECT_EQ(window.statusLine, LoadResString(567));
    EXPECT_EQ(sender.passes, 1);
}

struct TimingTestCase {
    int mode;
    bool underWay;
    std::vector<std::string> calls;  // besides what the sender records
    int broadcasts;
    int passes;
};

void PrintTo(const TimingTestCase& test, std::ostream* out) {
    *out << "mode " << test.mode << (test.underWay ? " under way" : "");
}

class TimingTest : public SchedulerTest, public ::testing::WithParamInterface<TimingTestCase> {};

TEST_P(TimingTest, CorrectsOnceInTheCurrentMode) {
    scheduler.OnModeChange(GetParam().mode);
    sender.underWay = GetParam().underWay;
    // A single correction by hand must leave the countdown of automatic correction as it was, so
    // the value is kept for comparison.
    const std::int64_t countdown = scheduler.nCountdown;
    Forget();

    scheduler.OnTimingTest();

    std::vector<std::string> expected;
    for (const std::string& call : GetParam().calls) {
        // The cases give a status as its text number, since parameters are built before SetUp
        // chooses the language. The number follows the seven characters of "status " and is turned
        // into the text here; other calls are compared as they stand.
        expected.push_back(call.rfind("status ", 0) == 0 ? Status(std::stoi(call.substr(7)))
                                                         : call);
    }
    EXPECT_EQ(Calls(), expected);
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, GetParam().broadcasts);
    EXPECT_EQ(sender.passes, GetParam().passes);
    EXPECT_EQ(scheduler.nCountdown, countdown);
    // A correction by hand does not start the interval timer.
    EXPECT_EQ(window.armedMs, 0);
}

// The clock stands on a whole second, hence a boundary delay of 0. A pass already under way brings
// a warning instead of a second pass, and a mode other than 0 and 1 does nothing.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimingTest,
    ::testing::Values(TimingTestCase{0, false, {"status 565", "boundary in 0"}, 1, 0},
                      TimingTestCase{1, false, {"status 567"}, 0, 1},
                      TimingTestCase{1, true, {"warning 566 119"}, 0, 0},
                      TimingTestCase{-1, false, {}, 0, 0}, TimingTestCase{5, false, {}, 0, 0}));

TEST_F(SchedulerTest, ModeWithoutSelectionEnablesTheCardButtonsAndSendsNothing) {
    for (int mode : {-1, 5}) {
        SCOPED_TRACE(mode);
        // The second mode of the loop would otherwise find the calls of the first still recorded.
        Forget();
        scheduler.OnModeChange(mode);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"enable 1015 on", "enable 1016 on"}));

        scheduler.OnAutoCorrect("10", kSeconds);
        // The status shows the text of IP mode although no pass starts: for the status, only mode
        // 0 is treated differently.
        EXPECT_EQ(window.statusLine, LoadResString(567));
        Interval();
        EXPECT_EQ(window.statusLine, LoadResString(567));
        scheduler.OnAutoCorrect("10", kSeconds);  // stop
        scheduler.OnTimingTest();
        FireBoundary();
        EXPECT_EQ(sender.broadcasts + sender.passes, 0);
    }
}

TEST_F(SchedulerTest, BroadcastModeDisablesTheCardButtons) {
    scheduler.OnModeChange(1);
    Forget();
    scheduler.OnModeChange(0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"enable 1015 off", "enable 1016 off"}));

    Forget();
    scheduler.EnableControls(true);
    std::vector<std::string> expected = EnableAll(true);
    // The rule of the mode comes after the whole group, and the last call for a control wins. In
    // the other order, 1015 and 1016 would end up enabled in broadcast mode.
    expected.insert(expected.end(), {"enable 1015 off", "enable 1016 off"});
    EXPECT_EQ(Calls(), expected);
}

}  // namespace

namespace {

struct TimeJumpCase {
    const char* name;
    int mode;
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
    // Set after the start, as a pass of the sender may already be running when the clock jumps.
    sender.underWay = GetParam().underWay;
    const std::int64_t countdown = scheduler.nCountdown;

    const bool corrected = scheduler.OnTimeJump();
    FireBoundary();

    // The return value tells whether the jump led to a correction: true for the two idle running
    // cases, false for a pass under way or a stopped scheduler.
    EXPECT_EQ(corrected, GetParam().broadcasts + GetParam().passes > 0);
    EXPECT_EQ(sender.broadcasts, GetParam().broadcasts);
    EXPECT_EQ(sender.passes, GetParam().passes);
    EXPECT_EQ(scheduler.nCountdown, countdown);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, TimeJumpTest,
                         ::testing::Values(TimeJumpCase{"broadcast", 0, true, false, 1, 0},
                                           TimeJumpCase{"ip", 1, true, false, 0, 1},
                                           TimeJumpCase{"ip_pass_under_way", 1, true, true, 0, 0},
                                           TimeJumpCase{"stopped_broadcast", 0, false, false, 0, 0},
                                           TimeJumpCase{"stopped_ip", 1, false, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TimeJumpWhileABroadcastWaitsForItsSecondSendsItOnce) {
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnAutoCorrect("10", kSeconds);
    // At 400 ms into the second, the broadcast now waits 600 ms for the boundary.
    scheduler.OnIntervalTimer();
    EXPECT_EQ(window.calls.back(), "boundary in 600");

    // Set back an hour: the broadcast waits for the next second of the new time,
    // not for an hour.
    clock.Advance(std::chrono::seconds(-3600) + std::chrono::milliseconds(100));
    // False, because the waiting broadcast already serves as the correction. The shot is only
    // armed again: 400 ms plus 100 ms puts the new time at 500 ms, which leaves 500.
    EXPECT_FALSE(scheduler.OnTimeJump());
    EXPECT_EQ(window.calls.back(), "boundary in 500");
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_FALSE(window.boundaryMs);
}

// A broadcast that falls due inside a second waits for the next boundary; the window
// timer may fire a little early, and then it waits out the rest.
TEST_F(SchedulerTest, BroadcastWaitsForTheSecondBoundaryWithoutBlocking) {
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnTimingTest();
    EXPECT_EQ(window.calls.back(), "boundary in 600");
    // The wait must run through the window's timer; waiting on the clock would block the thread
    // that serves the window.
    EXPECT_TRUE(clock.Waits().empty()) << "the window thread waited";
    scheduler.OnTimingTest();  // again before the boundary: still one broadcast
    EXPECT_EQ(sender.broadcasts, 0);

    // The clock now stands at 999 ms, so the shot comes 1 ms early and the scheduler arms the
    // timer again instead of sending.
    clock.Advance(std::chrono::milliseconds(599));
    scheduler.OnBoundaryTimer();
    EXPECT_EQ(sender.broadcasts, 0);
    EXPECT_EQ(window.calls.back(), "boundary in 1");
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 1);
    scheduler.OnBoundaryTimer();  // a stray shot sends nothing
    EXPECT_EQ(sender.broadcasts, 1);
}

TEST_F(SchedulerTest, UnalignedBroadcastGoesOutAtOnce) {
    // Without alignment the send happens inside OnTimingTest, so no boundary timer is needed.
    scheduler.aligned = false;
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnTimingTest();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_FALSE(window.boundaryMs);
}

// A search holds port 5005 for up to 10 s: a broadcast that cannot leave tries again
// at each following second, aligned or not, eleven sends in all.
TEST_F(SchedulerTest, BroadcastThatCannotLeaveTriesAgainEachSecond) {
    sender.broadcastsLeave = false;
    clock.Advance(std::chrono::milliseconds(400));
    scheduler.OnTimingTest();
    // The first send, at the boundary, fails, and the next try is set a full second later.
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_EQ(window.calls.back(), "boundary in 1000");
    // If this call started a broadcast of its own, the total below would exceed eleven.
    scheduler.OnTimingTest();  // a retry waiting counts as the broadcast under way
    // Twenty shots are offered, but after ten retries no timer is armed and FireBoundary does
    // nothing. The first send and ten retries make eleven.
    for (int second = 0; second < 20; ++second) {
        FireBoundary();
    }
    EXPECT_EQ(sender.broadcasts, 11);
    EXPECT_FALSE(window.boundaryMs);

    // Alignment governs the first send alone. At 300 ms it goes out at once as the twelfth and
    // fails, and the retry still waits the 700 ms to the next second.
    scheduler.aligned = false;
    clock.Advance(std::chrono::milliseconds(300));
    scheduler.OnTimingTest();
    EXPECT_EQ(sender.broadcasts, 12);
    EXPECT_EQ(window.calls.back(), "boundary in 700");
    sender.broadcastsLeave = true;
    FireBoundary();
    // The retry has succeeded, so nothing is armed and this second shot must not send again.
    FireBoundary();
    EXPECT_EQ(sender.broadcasts, 13);
    EXPECT_FALSE(window.boundaryMs);
}

// The warning has a line of its own, so that the time line keeps its text whole.
TEST_F(SchedulerTest, UnsynchronisedClockIsShownOnTheWarningLine) {
    sync.state.synchronised = false;
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "Current time:13:45:09 Timing stop");
    EXPECT_EQ(window.clockWarning, "PC clock not synchronised");
    SetLanguage(Language::Chinese);
    scheduler.OnAutoCorrect("10", kSeconds);
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "当前时间：13:45:09 离校时还有10秒");
    EXPECT_EQ(window.clockWarning, "电脑时钟未同步");

    // The countdown falls with each tick, not with the clock, which stands still here: 10 becomes
    // 9 while the time stays the same.
    sync.state.synchronised = true;
    scheduler.OnTick();
    EXPECT_EQ(window.timeLine, "当前时间：13:45:09 离校时还有9秒");
    EXPECT_EQ(window.clockWarning, "");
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
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // The assignment replaces the values, not the object, so the scheduler goes on using this
        // sender with its counters at zero.
        sender = CountingSender{};
        sync.state.synchronised = GetParam().synchronised;
        scheduler.requireSync = GetParam().requireSync;
        scheduler.OnModeChange(mode);
        scheduler.OnAutoCorrect("10", kSeconds);
        Interval();
        EXPECT_EQ(sender.broadcasts + sender.passes, GetParam().corrects ? 1 : 0);
        // Text 581 reports the skipped correction. In IP mode the start has already shown 567, so
        // the skip has to overwrite it.
        EXPECT_EQ(window.statusLine,
                  GetParam().corrects ? LoadResString(mode == 0 ? 565 : 567) : LoadResString(581));
        // Without the stop, the start in the next mode would act as a stop.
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
