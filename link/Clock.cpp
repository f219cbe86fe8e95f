#include "link/Clock.h"

#include "base/SystemTime.h"

namespace {

class SystemClock : public Clock {
public:
    std::tm LocalAt(TimePoint when) const override {
        // Now is read from the fine clock: time() reads a coarse one that turns a
        // second up to a kernel tick late, and a body sent just after a boundary would
        // carry the second before.
        return LocalTimeAt(
            std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when)));
    }

    TimePoint Now() const override { return std::chrono::system_clock::now(); }

    void WaitUntil(TimePoint when) const override {
        const auto span = when - Now();
        if (span <= TimePoint::duration::zero()) {
            return;
        }
        // Measured on the monotonic clock, so that a step of the wall clock during
        // the wait cannot stretch it.
        SleepUntil(std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(span));
    }

    long UtcOffset() const override { return LocalUtcOffset(); }
};

}  // namespace

const Clock& Clock::System() {
    // Never destroyed: correction workers may still read it while the process exits.
    static const SystemClock* const clock = new SystemClock;
    return *clock;
}

Clock::TimePoint NextSecond(Clock::TimePoint when) {
    return std::chrono::ceil<std::chrono::seconds>(when);
}
