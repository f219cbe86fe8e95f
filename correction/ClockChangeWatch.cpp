/*
 * Merges a set wall clock and a moved UTC offset into one answer per check.
 */
#include "correction/ClockChangeWatch.h"

ClockChangeWatch::ClockChangeWatch(const Clock& clock)
    : m_clock(clock), m_offset(clock.UtcOffset()) {}

ClockChangeWatch::Change ClockChangeWatch::Check() {
    Change change = m_set.TakeSet() ? Change::ClockSet : Change::None;
    const long offset = m_clock.UtcOffset();
    if (offset != m_offset) {
        // Stored even when ClockSet wins, so the next check does not report it again.
        m_offset = offset;
        if (change == Change::None) {
            change = Change::OffsetChanged;
        }
    }
    return change;
}
