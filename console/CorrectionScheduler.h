#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/ClockSync.h"
#include "console/SchedulerWindow.h"
#include "link/Clock.h"

// The correction scheduler of the main window: the one-second clock, the interval,
// automatic correction on and off, "Timing Test" and the mode. Runs on the UI
// thread; meets the window only through SchedulerWindow and the corrections only
// through CorrectionSender.
//
// A broadcast goes out when the PC's clock turns a second, with the time of that
// second: the window's boundary timer waits for it, so nothing on the window's
// thread blocks. A line of its own warns while the kernel does not hold the PC clock
// for synchronised.
class CorrectionScheduler {
public:
    CorrectionScheduler(SchedulerWindow& window, CorrectionSender& sender, const Clock& clock,
                        const ClockSync& sync = ClockSync::System());

    // Timer 1, once a second.
    void OnTick();
    // Timer 2, each period armed by ArmIntervalTimer.
    void OnIntervalTimer();
    // The single shot armed by ArmBoundaryTimer: sends the broadcast waiting for its
    // second once the clock has turned it.
    void OnBoundaryTimer();
    // The PC's time jumped (the clock was set, or the local UTC offset changed):
    // while automatic correction runs, corrects at once in its mode, unless a
    // correction is still under way. True when it started one.
    bool OnTimeJump();
    // Button 1012: starts with the interval text and unit index (-1 for none), or stops.
    void OnAutoCorrect(const std::string& intervalText, int unitIndex);
    // Button 1008.
    void OnTimingTest();
    // Mode box 1017 changed; -1 when it has no selection.
    void OnModeChange(int modeIndex);
    void EnableControls(bool enable);

    // The first time line, shown when the window is initialised.
    std::string InitialTimeLine() const;

    bool bRunning = false;
    std::int64_t nReload = 0;
    std::int64_t nCountdown = 0;
    int nSel = 0;
    int Timer = 0;
    int CorrectMode = 0;
    // Broadcasts wait for the next second boundary; off only to measure the gain.
    bool aligned = true;
    // Skip a correction while the PC clock is not synchronised (the service's choice;
    // the desktop program warns and corrects).
    bool requireSync = false;

    // The longest interval accepted; a longer one is cut to it. Its countdown
    // (interval + 1) still fits the signed 32-bit number the time line shows, and at
    // about 68 years it lies beyond any run of the program, so nothing is lost.
    static constexpr std::int64_t kMaxIntervalSeconds = 2147483646;
    // The longest period timer 2 is armed with; longer intervals are counted in steps.
    static constexpr std::int64_t kMaxStepSeconds = 86400;

private:
    void Correct();
    void Broadcast();
    void SendBroadcast();
    void ArmBoundary();
    bool CorrectionUnderWay() const;

    SchedulerWindow& m_window;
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
