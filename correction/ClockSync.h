#pragma once

#include "base/ClockSyncState.h"

// Whether the system holds the PC clock for synchronised, as a seam: a test cannot
// unsynchronise the machine's clock.
class ClockSync {
public:
    virtual ~ClockSync() = default;
    virtual ClockSyncState Read() const = 0;

    // ReadSystemClockSync.
    static const ClockSync& System();
};
