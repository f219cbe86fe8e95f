#include "correction/CorrectionScheduler.h"

#include <algorithm>
#include <cstdlib>

namespace {

using std::chrono::seconds;

constexpr seconds kPerUnit[] = {seconds(1), seconds(60), seconds(3600),
                                seconds(86400)};  // S, M, H, D
constexpr int kUnitCount = 4;
constexpr seconds kShortestInterval{10};

// The interval text as atol reads it, times the unit; 0 without a unit. Numbers too
// large for 64 bits saturate instead of wrapping, and every interval above the
// longest accepted one becomes that one.
seconds Interval(const std::string& text, int unitIndex) {
    if (unitIndex < 0 || unitIndex >= kUnitCount) {
        return seconds(0);
    }
    const long long count = std::strtoll(text.c_str(), nullptr, 10);
    if (count <= 0) {
        return seconds(count);
    }
    const seconds perUnit = kPerUnit[unitIndex];
    if (count > CorrectionScheduler::kMaxInterval / perUnit) {
        return CorrectionScheduler::kMaxInterval;
    }
    return count * perUnit;
}

// The longest whole number of seconds, at most one timer period, that divides the
// interval, so that the steps add up to the interval exactly.
seconds Step(seconds interval) {
    seconds step = std::min(interval, CorrectionScheduler::kMaxStep);
    while (interval % step != seconds(0)) {
        --step;
    }
    return step;
}

}  // namespace

CorrectionScheduler::CorrectionScheduler(SchedulerTimers& timers, CorrectionEvents& events,
                                         CorrectionSender& sender, const Clock& clock,
                                         const ClockSync& sync)
    : m_timers(timers), m_events(events), m_sender(sender), m_clock(clock), m_sync(sync) {}

void CorrectionScheduler::OnTick() {
    std::optional<seconds> left;
    if (bRunning) {
        left = --nCountdown;
    }
    m_events.Ticked(m_clock.LocalNow(), left, m_sync.Read().synchronised);
}

void CorrectionScheduler::OnIntervalTimer() {
    if (--m_stepsLeft > 0) {
        return;
    }
    m_stepsLeft = m_stepsPerInterval;
    nCountdown = nReload;
    m_events.CorrectionSent(CorrectMode);
    Correct();
}

void CorrectionScheduler::Correct() {
    if (CorrectMode == CorrectionMode::None) {
        return;
    }
    if (requireSync && !m_sync.Read().synchronised) {
        m_events.Skipped(SkipReason::ClockUnsynchronised);
        return;
    }
    if (CorrectMode == CorrectionMode::Broadcast) {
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
    if (m_sender.SendBroadcastTime()) {
        return;
    }
    m_events.BroadcastNotSent();
    if (--m_broadcastTriesLeft <= 0) {
        return;
    }
    m_broadcastDue = std::chrono::floor<seconds>(m_clock.Now()) + seconds(1);
    ArmBoundary();
}

void CorrectionScheduler::ArmBoundary() {
    const auto delay =
        std::chrono::ceil<std::chrono::milliseconds>(*m_broadcastDue - m_clock.Now());
    m_timers.ArmBoundaryTimer(std::max(delay, std::chrono::milliseconds(0)));
}

void CorrectionScheduler::OnBoundaryTimer() {
    if (!m_broadcastDue) {
        return;
    }
    if (m_clock.Now() < *m_broadcastDue) {
        ArmBoundary();  // the timer came early
        return;
    }
    m_broadcastDue.reset();
    SendBroadcast();
}

bool CorrectionScheduler::CorrectionUnderWay() const {
    return m_broadcastDue.has_value() || m_sender.PassUnderWay();
}

void CorrectionScheduler::OnTimeJump(ClockChangeWatch::Change change) {
    if (m_broadcastDue) {
        // The boundary was reckoned on the clock before the jump.
        m_broadcastDue = NextSecond(m_clock.Now());
        ArmBoundary();
    }
    const bool corrects = bRunning && !CorrectionUnderWay();
    if (corrects) {
        m_events.CorrectionSent(CorrectMode);
        Correct();
    }
    m_events.ClockStepped(change, corrects);
}

void CorrectionScheduler::OnAutoCorrect(const std::string& intervalText, int unitIndex) {
    if (bRunning) {
        m_timers.DisarmIntervalTimer();
        bRunning = false;
        m_events.Stopped();
        m_events.ModeChanged(CorrectMode);
        return;
    }
    if (intervalText.empty()) {
        return;
    }
    const seconds interval = Interval(intervalText, unitIndex);
    if (interval < kShortestInterval) {
        m_events.IntervalRefused();
        return;
    }
    const seconds step = Step(interval);
    m_stepsPerInterval = interval / step;
    m_stepsLeft = m_stepsPerInterval;
    m_timers.ArmIntervalTimer(step);
    bRunning = true;
    nReload = interval + seconds(1);
    nCountdown = nReload;
    m_events.Started(CorrectMode);
}

void CorrectionScheduler::OnTimingTest() {
    if (CorrectMode == CorrectionMode::Broadcast) {
        m_events.CorrectionSent(CorrectMode);
        Broadcast();
    } else if (CorrectMode == CorrectionMode::Ip) {
        if (m_sender.PassUnderWay()) {
            m_events.Skipped(SkipReason::PassUnderWay);
            return;
        }
        m_events.CorrectionSent(CorrectMode);
        m_sender.StartIpPass();
    }
}

void CorrectionScheduler::OnModeChange(CorrectionMode mode) {
    CorrectMode = mode;
    m_events.ModeChanged(CorrectMode);
}
