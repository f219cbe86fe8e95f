#pragma once

#include "base/ClockSetWatch.h"
#include "link/Clock.h"

// Tells when the PC's time jumps, so that a running scheduler can correct at once
// instead of leaving the signs wrong until the next interval: the wall clock set
// (an NTP step, a manual change, a resume from suspend: ClockSetWatch) or the local
// UTC offset changed (daylight saving, a new time zone; seen by comparing the offset
// at each check).
class ClockChangeWatch {
public:
    enum class Change { None, ClockSet, OffsetChanged };

    explicit ClockChangeWatch(const Clock& clock);

    // Readable once the wall clock has been set; -1 when the system gives no such
    // descriptor.
    int Fd() const { return m_set.Fd(); }
    // What changed since the last check, once: call it when Fd() is readable and
    // once a second for the offset.
    Change Check();

private:
    const Clock& m_clock;
    ClockSetWatch m_set;
    long m_offset;
};
