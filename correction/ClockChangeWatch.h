#pragma once

#include "base/FileDescriptor.h"
#include "link/Clock.h"

// Tells when the PC's time jumps, so that a running scheduler can correct at once
// instead of leaving the signs wrong until the next interval: the wall clock set
// (an NTP step, a manual change, a resume from suspend; a timerfd armed with
// TFD_TIMER_CANCEL_ON_SET becomes readable) or the local UTC offset changed
// (daylight saving, a new time zone; seen by comparing the offset at each check).
class ClockChangeWatch {
public:
    enum class Change { None, ClockSet, OffsetChanged };

    explicit ClockChangeWatch(const Clock& clock);

    // Readable once the wall clock has been set; -1 when the system gave no timerfd.
    int Fd() const { return m_timer.Get(); }
    // What changed since the last check, once: call it when Fd() is readable and
    // once a second for the offset.
    Change Check();

private:
    void Arm();

    const Clock& m_clock;
    FileDescriptor m_timer;
    long m_offset;
};
