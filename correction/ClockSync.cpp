#include "correction/ClockSync.h"

#include <sys/timex.h>

namespace {

class SystemClockSync : public ClockSync {
public:
    ClockSyncState Read() const override {
        timex state{};
        const int result = adjtimex(&state);
        ClockSyncState sync;
        sync.synchronised = result != -1 && result != TIME_ERROR && !(state.status & STA_UNSYNC);
        sync.maxErrorUs = state.maxerror;
        sync.estimatedErrorUs = state.esterror;
        return sync;
    }
};

}  // namespace

const ClockSync& ClockSync::System() {
    static const SystemClockSync sync;
    return sync;
}
