#include "base/ClockSyncState.h"

#include <windows.h>

ClockSyncState ReadSystemClockSync() {
    // A time service that keeps the clock in step sets an adjustment of its own; with
    // none the clock runs free (adjustment "disabled").
    DWORD adjustment = 0;
    DWORD increment = 0;
    BOOL disabled = TRUE;
    ClockSyncState sync;
    sync.synchronised = GetSystemTimeAdjustment(&adjustment, &increment, &disabled) && !disabled;
    return sync;
}
