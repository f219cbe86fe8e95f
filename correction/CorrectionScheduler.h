#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "correction/ClockChangeWatch.h"
#include "correction/ClockSync.h"
#include "correction/CorrectionEvents.h"
#include "correction/SchedulerHost.h"
#include "link/Clock.h"

// The correction scheduler: the one-second clock, the interval, automatic correction
// on and off, "Timing Test" and the mode. Runs on its owner's thread; runs on the
// owner's SchedulerTimers, tells the owner what happens through CorrectionEvents and
// sends through CorrectionSender.
//
// A broadcast goes out when the PC's clock turns a second, with the time of that
// second: the boundary timer waits for it, so nothing on the owner's thread blocks.
class CorrectionScheduler {
public:
    CorrectionScheduler(SchedulerTimers& timers, CorrectionEvents& events, CorrectionSender& sender,
                        const Clock& clock, const ClockSync& sync = ClockSync::System());

    // Timer 1, once a second.
    void OnTick();
    // Timer 2, each period armed by ArmIntervalTimer.
    void OnIntervalTimer();
    // The single shot armed by ArmBoundaryTimer: sends the broadcast waiting for its
    // second once the clock has turned it.
    void OnBoundaryTimer();
    // The PC's time jumped (the clock was set, or the local UTC offset changed):
    // while automatic correction runs, corrects at once in its mode, unless a
    // correction is still under way.
    void OnTimeJump(ClockChangeWatch::Change change);
    // Automatic correction: starts with the interval text (a count, read as atol
    // reads it) and unit index (seconds, minutes, hours, days; -1 for none), or stops.
    void OnAutoCorrect(const std::string& intervalText, int unitIndex);
    // One correction now, in the mode.
    void OnTimingTest();
    void OnModeChange(CorrectionMode mode);

    bool bRunning = false;
    std::chrono::seconds nReload{0};     // the interval and one second
    std::chrono::seconds nCountdown{0};  // shown as left until the next correction
    CorrectionMode CorrectMode = CorrectionMode::Broadcast;
    // Broadcasts wait for the next second boundary; off only to measure the gain.
    bool aligned = true;
    // Skip a correction while the PC clock is not synchronised (the service's choice;
    // the desktop program warns and corrects).
    bool requireSync = false;

    // The longest interval accepted; a longer one is cut to it. Its countdown
    // (interval + 1) still fits a signed 32-bit number, and at about 68 years it lies
    // beyond any run of the program, so nothing is lost.
    static constexpr std::chrono::seconds kMaxInterval{2147483646};
    // The longest period timer 2 is armed with; longer intervals are counted in steps.
    static constexpr std::chrono::seconds kMaxStep{86400};

private:
    void Correct();
    void Broadcast();
    void SendBroadcast();
    void ArmBoundary();
    bool CorrectionUnderWay() const;

    SchedulerTimers& m_timers;
    CorrectionEvents& m_events;
    CorrectionSender& m_sender;
    const Clock& m_clock;
    const ClockSync& m_sync;
    // The second boundary a broadcast waits for.
    std::optional<Clock::TimePoint> m_broadcastDue;
    // Sends left to a broadcast that could not leave: a search holds the port for
    // up to 10 s, and each second boundary after it is tried.
    static constexpr int kBroadcastTries = 11;
    int m_broadcastTriesLeft = 0;
    // Timer 2 periods that make up one interval, and those left until the next
    // correction.
    std::int64_t m_stepsPerInterval = 1;
    std::int64_t m_stepsLeft = 1;
};
