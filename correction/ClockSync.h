#pragma once

// Whether the kernel holds the PC clock for synchronised (by NTP or the like), as a
// seam: a test cannot unsynchronise the machine's clock.
struct ClockSyncState {
    bool synchronised = false;
    long maxErrorUs = 0;        // the kernel's bound on the clock's error
    long estimatedErrorUs = 0;  // its estimate of the error
};

class ClockSync {
public:
    virtual ~ClockSync() = default;
    virtual ClockSyncState Read() const = 0;

    // adjtimex: synchronised unless STA_UNSYNC is set or the clock state is TIME_ERROR.
    static const ClockSync& System();
};
