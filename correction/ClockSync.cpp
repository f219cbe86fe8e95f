/*
 * Puts the system's own synchronisation reading behind the ClockSync interface, as one shared
 * instance.
 */
#include "correction/ClockSync.h"

namespace {

class SystemClockSync : public ClockSync {
public:
    ClockSyncState Read() const override { return ReadSystemClockSync(); }
};

}  // namespace

const ClockSync& ClockSync::System() {
    static const SystemClockSync sync;
    return sync;
}
