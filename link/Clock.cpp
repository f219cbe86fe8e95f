#include "link/Clock.h"

#include <cerrno>

namespace {

class SystemClock : public Clock {
public:
    std::tm LocalAt(TimePoint when) const override {
        // Now is read from the fine clock: time() reads a coarse one that turns a
        // second up to a kernel tick late, and a body sent just after a boundary would
        // carry the second before.
        const std::time_t seconds =
            std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
        std::tm local{};
        localtime_r(&seconds, &local);
        return local;
    }

    TimePoint Now() const override { return std::chrono::system_clock::now(); }

    void WaitUntil(TimePoint when) const override {
        const auto span = when - Now();
        if (span <= TimePoint::duration::zero()) {
            return;
        }
        // Measured on the monotonic clock, so that a step of the wall clock during
        // the wait cannot stretch it.
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(span).count() + until.tv_nsec;
        until.tv_sec += static_cast<std::time_t>(ns / 1000000000);
        until.tv_nsec = static_cast<long>(ns % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }

    long UtcOffset() const override {
        // tzset reads the zone again when its file changed; localtime_r alone keeps
        // the zone the process started with.
        tzset();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_gmtoff;
    }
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
