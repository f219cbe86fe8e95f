#include "base/ClockSetWatch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

// The timer itself never expires within a run of the program.
constexpr std::time_t kFarAheadSeconds = 10LL * 365 * 86400;

}  // namespace

ClockSetWatch::ClockSetWatch()
    : m_state(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
    Arm();
}

ClockSetWatch::~ClockSetWatch() {
    if (m_state >= 0) {
        close(Fd());
    }
}

int ClockSetWatch::Fd() const {
    return static_cast<int>(m_state);
}

void ClockSetWatch::Arm() {
    if (m_state < 0) {
        return;
    }
    itimerspec far{};
    clock_gettime(CLOCK_REALTIME, &far.it_value);
    far.it_value.tv_sec += kFarAheadSeconds;
    timerfd_settime(Fd(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
}

bool ClockSetWatch::TakeSet() {
    if (m_state < 0) {
        return false;
    }
    std::uint64_t expirations = 0;
    if (read(Fd(), &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
        Arm();  // a cancelled timer stays quiet until it is armed again
        return true;
    }
    return false;
}
