#pragma once

// Whether the system holds the PC clock for synchronised (by NTP or the like).
struct ClockSyncState {
    bool synchronised = false;
    long maxErrorUs = 0;        // the system's bound on the clock's error; 0 when unknown
    long estimatedErrorUs = 0;  // its estimate of the error; 0 when unknown
};

// What the system says now: on Linux adjtimex (synchronised unless STA_UNSYNC is set or
// the clock state is TIME_ERROR); on Windows, whether a time service disciplines the
// clock (GetSystemTimeAdjustment), the errors unknown.
ClockSyncState ReadSystemClockSync();
