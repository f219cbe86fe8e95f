#pragma once

#include <chrono>
#include <optional>

// Timer 2 for a program that runs its own wait loop instead of an event loop. Like
// the window's timers it fires once when it is due and counts on from the moment it
// fires: a loop held up for several periods (a suspended PC, a stopped process)
// gets one correction when it resumes, not one per missed period.
class IntervalDeadline {
public:
    using Time = std::chrono::steady_clock::time_point;

    void Arm(Time now, std::chrono::milliseconds period) {
        m_period = period;
        m_due = now + period;
    }
    void Disarm() { m_due.reset(); }
    const std::optional<Time>& Due() const { return m_due; }

    // True when the period has elapsed at now; the next period starts at now.
    bool Fire(Time now) {
        if (!m_due || now < *m_due) {
            return false;
        }
        m_due = now + m_period;
        return true;
    }

private:
    std::optional<Time> m_due;
    std::chrono::milliseconds m_period{0};
};
