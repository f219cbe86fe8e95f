#include "link/Clock.h"

namespace {

class SystemClock : public Clock {
public:
    std::tm LocalNow() const override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    }
};

}  // namespace

const Clock& Clock::System() {
    // Never destroyed: correction workers may still read it while the process exits.
    static const SystemClock* const clock = new SystemClock;
    return *clock;
}
