/*
 * Reports the kernel's clock synchronisation state and error bounds, both in microseconds.
 */
#include "base/ClockSyncState.h"

#include <sys/timex.h>

ClockSyncState ReadSystemClockSync() {
    // Zeroed modes make adjtimex read without adjusting.
    timex state{};
    const int result = adjtimex(&state);
    ClockSyncState sync;
    sync.synchronised = result != -1 && result != TIME_ERROR && !(state.status & STA_UNSYNC);
    sync.maxErrorUs = state.maxerror;
    sync.estimatedErrorUs = state.esterror;
    return sync;
}
