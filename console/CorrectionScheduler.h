#pragma once

#include <cstdint>
#include <string>

#include "console/SchedulerWindow.h"
#include "link/Clock.h"

// The correction scheduler of the main window: the one-second clock, the interval,
// automatic correction on and off, "Timing Test" and the mode. Runs on the UI
// thread; meets the window only through SchedulerWindow and the corrections only
// through CorrectionSender.
class CorrectionScheduler {
public:
    CorrectionScheduler(SchedulerWindow& window, CorrectionSender& sender, const Clock& clock);

    // Timer 1, once a second.
    void OnTick();
    // Timer 2, each period armed by ArmIntervalTimer.
    void OnIntervalTimer();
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

    // The longest interval accepted; a longer one is cut to it. Its countdown
    // (interval + 1) still fits the signed 32-bit number the time line shows, and at
    // about 68 years it lies beyond any run of the program, so nothing is lost.
    static constexpr std::int64_t kMaxIntervalSeconds = 2147483646;
    // The longest period timer 2 is armed with; longer intervals are counted in steps.
    static constexpr std::int64_t kMaxStepSeconds = 86400;

private:
    void Correct();

    SchedulerWindow& m_window;
    CorrectionSender& m_sender;
    const Clock& m_clock;
    // Timer 2 periods that make up one interval, and those left until the next
    // correction.
    std::int64_t m_stepsPerInterval = 1;
    std::int64_t m_stepsLeft = 1;
};
