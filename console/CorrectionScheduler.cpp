/*
 * Turns timer events and button clicks into corrections. Starting automatic correction arms the
 * interval timer, and the last step of each interval calls Correct, which broadcasts or starts an
 * IP pass by the mode. An aligned broadcast is parked in m_broadcastDue until the boundary timer
 * finds its second reached; a failed send parks it again, so first tries and retries share one
 * path. The one-second tick only updates what the window shows and triggers no correction.
 */
#include "console/CorrectionScheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "console/ConsoleText.h"
#include "console/ControlIds.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

constexpr std::int64_t kSecondsPerUnit[] = {1, 60, 3600, 86400};  // S, M, H, D
constexpr int kUnitCount = 4;

// The interval text in seconds, as atol reads it, times the unit; 0 without a unit.
// Numbers too large for 64 bits saturate instead of wrapping, and every interval
// above the longest accepted one becomes that one.
std::int64_t IntervalSeconds(const std::string& text, int unitIndex) {
    // No unit selected (-1) gives 0, which the caller's minimum of 10 seconds then refuses.
    if (unitIndex < 0 || unitIndex >= kUnitCount) {
        return 0;
    }
    const long long count = std::strtoll(text.c_str(), nullptr, 10);
    if (count <= 0) {
        return count;
    }
    const std::int64_t perUnit = kSecondsPerUnit[unitIndex];
    // Dividing the limit avoids an overflow in the product: for days it allows 24855, and 24856
    // already gives the longest interval.
    if (count > CorrectionScheduler::kMaxIntervalSeconds / perUnit) {
        return CorrectionScheduler::kMaxIntervalSeconds;
    }
    return count * perUnit;
}

// The longest whole number of seconds, at most one timer period, that divides the
// interval, so that the steps add up to the interval exactly.
std::int64_t StepSeconds(std::int64_t seconds) {
    // Needs seconds of at least 1; the search ends at 1 at the latest. 100000 is above 86400, so
    // it counts down to 50000, giving two steps.
    std::int64_t step = std::min(seconds, CorrectionScheduler::kMaxStepSeconds);
    while (seconds % step != 0) {
        --step;
    }
    return step;
}

constexpr int kControlsOfEnable[] = {kIntervalEdit,      kUnitBox,          kAutoStartBox,
                                     kFindCardButton,    kTimingTestButton, kModeBox,
                                     kViewResultsButton, kCardListButton};

}  // namespace

CorrectionScheduler::CorrectionScheduler(SchedulerWindow& window, CorrectionSender& sender,
                                         const Clock& clock, const ClockSync& sync)
    : m_window(window), m_sender(sender), m_clock(clock), m_sync(sync) {}

void CorrectionScheduler::OnTick() {
    const std::tm now = m_clock.LocalNow();
    std::string line;
    if (bRunning) {
        --nCountdown;
        line =
            FormatText(kFmtCountdown, TimeText(now, "%X "), static_cast<std::int32_t>(nCountdown));
    } else {
        line = FormatText(kFmtTimeStopped, TimeText(now, "%X"));
    }
    m_window.SetTimeLine(line);
    m_window.SetClockWarning(m_sync.Read().synchronised ? std::string()
                                                        : LoadResString(kMsgClockUnsynchronised));
}

void CorrectionScheduler::OnIntervalTimer() {
    // Only the last period of an interval goes on to correct; the earlier ones just count.
    if (--m_stepsLeft > 0) {
        return;
    }
    m_stepsLeft = m_stepsPerInterval;
    nCountdown = nReload;
    m_window.SetStatusLine(LoadResString(CorrectMode == 0 ? kMsgBroadcastSent : kMsgIpPassStarted));
    Correct();
}

void CorrectionScheduler::Correct() {
    if (CorrectMode != 0 && CorrectMode != 1) {
        return;
    }
    // Read anew at each correction, so a skipped one is not made up: the next interval tries
    // again. The timing test does not pass through here.
    if (requireSync && !m_sync.Read().synchronised) {
        m_window.SetStatusLine(LoadResString(kMsgSkippedUnsynchronised));
        return;
    }
    if (CorrectMode == 0) {
        Broadcast();
    } else {
        m_sender.StartIpPass();
    }
}

void CorrectionScheduler::Broadcast() {
    if (m_broadcastDue) {
        return;  // one broadcast already waits for its second
    }
    m_broadcastTriesLeft = kBroadcastTries;
    if (!aligned) {
        SendBroadcast();
        return;
    }
    m_broadcastDue = NextSecond(m_clock.Now());
    ArmBoundary();
}

// A broadcast that could not leave waits for the next second and tries again.
void CorrectionScheduler::SendBroadcast() {
    // The count falls only when a send fails, so eleven tries mean the first send and up to ten
    // repeats.
    if (m_sender.SendBroadcastTime() || --m_broadcastTriesLeft <= 0) {
        return;
    }
    // Strictly later than now even exactly on a second: at 5.000 the next try is at 6.
    m_broadcastDue =
        std::chrono::floor<std::chrono::seconds>(m_clock.Now()) + std::chrono::seconds(1);
    ArmBoundary();
}

void CorrectionScheduler::ArmBoundary() {
    // Rounded up so that the timer does not aim short of the boundary: 400.2 ms becomes 401. A
    // boundary already past gives 0, not a negative delay.
    const auto delay =
        std::chrono::ceil<std::chrono::milliseconds>(*m_broadcastDue - m_clock.Now()).count();
    m_window.ArmBoundaryTimer(static_cast<int>(std::max<std::int64_t>(delay, 0)));
}

void CorrectionScheduler::OnBoundaryTimer() {
    if (!m_broadcastDue) {
        return;
    }
    if (m_clock.Now() < *m_broadcastDue) {
        ArmBoundary();  // the timer came early
        return;
    }
    // Cleared before sending, because a failed send sets the next boundary here and clearing
    // afterwards would lose that retry.
    m_broadcastDue.reset();
    SendBroadcast();
}

bool CorrectionScheduler::CorrectionUnderWay() const {
    return m_broadcastDue.has_value() || m_sender.PassUnderWay();
}

bool CorrectionScheduler::OnTimeJump() {
    if (m_broadcastDue) {
        // The boundary was reckoned on the clock before the jump.
        m_broadcastDue = NextSecond(m_clock.Now());
        ArmBoundary();
    }
    // A broadcast moved to its new second above counts as under way, so the jump does not add
    // another. The interval's countdown runs on unchanged.
    if (!bRunning || CorrectionUnderWay()) {
        return false;
    }
    m_window.SetStatusLine(LoadResString(CorrectMode == 0 ? kMsgBroadcastSent : kMsgIpPassStarted));
    Correct();
    return true;
}

void CorrectionScheduler::OnAutoCorrect(const std::string& intervalText, int unitIndex) {
    if (bRunning) {
        m_window.SetAutoCorrectCaption(LoadResString(kTextAutoCorrect));
        EnableControls(true);
        m_window.DisarmIntervalTimer();
        bRunning = false;
        m_window.SetStatusLine(LoadResString(kMsgCorrectStopped));
        return;
    }
    if (intervalText.empty()) {
        return;
    }
    const std::int64_t seconds = IntervalSeconds(intervalText, unitIndex);
    // Also catches a missing unit, text without a number and negative numbers, so StepSeconds
    // below gets at least 10.
    if (seconds < 10) {
        m_window.ShowWarning(kMsgIntervalTooShort, kCaptionWarning);
        m_window.ResetIntervalText();
        return;
    }
    m_window.SetAutoCorrectCaption(LoadResString(kTextStopCorrect));
    EnableControls(false);
    m_window.SetStatusLine(
        LoadResString(CorrectMode == 0 ? kMsgBroadcastWaiting : kMsgIpPassStarted));
    const std::int64_t step = StepSeconds(seconds);
    m_stepsPerInterval = seconds / step;
    m_stepsLeft = m_stepsPerInterval;
    // A step is at most 86400 seconds, so its milliseconds fit an int.
    m_window.ArmIntervalTimer(static_cast<int>(step * 1000));
    bRunning = true;
    // The tick counts down before it shows the number, so the extra one makes a 10 second interval
    // show 10 first.
    nReload = seconds + 1;
    nCountdown = seconds + 1;
    m_window.SaveSettings();
}

void CorrectionScheduler::OnTimingTest() {
    if (CorrectMode == 0) {
        m_window.SetStatusLine(LoadResString(kMsgBroadcastSent));
        Broadcast();
    } else if (CorrectMode == 1) {
        if (m_sender.PassUnderWay()) {
            m_window.ShowWarning(kMsgDontClickTwice, kCaptionTip);
            return;
        }
        m_window.SetStatusLine(LoadResString(kMsgIpPassStarted));
        m_sender.StartIpPass();
    }
}

void CorrectionScheduler::OnModeChange(int modeIndex) {
    CorrectMode = modeIndex;
    m_window.EnableControl(kCardListButton, CorrectMode != 0);
    m_window.EnableControl(kViewResultsButton, CorrectMode != 0);
}

void CorrectionScheduler::EnableControls(bool enable) {
    for (int id : kControlsOfEnable) {
        m_window.EnableControl(id, enable);
    }
    // The loop has just enabled the card list and results buttons too; this disables them again in
    // broadcast mode.
    if (enable) {
        OnModeChange(CorrectMode);
    }
}

std::string CorrectionScheduler::InitialTimeLine() const {
    return LoadResString(kTextCurrentTime) + TimeText(m_clock.LocalNow(), "%X ") +
           LoadResString(kTextStopCorrect);
}
