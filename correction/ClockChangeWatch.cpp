#include "correction/ClockChangeWatch.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The timer itself never expires within a run of the program.
constexpr std::time_t kFarAheadSeconds = 10LL * 365 * 86400;

}  // namespace

ClockChangeWatch::ClockChangeWatch(const Clock& clock)
    : m_clock(clock),
      m_timer(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
      m_offset(clock.UtcOffset()) {
    Arm();
}

void ClockChangeWatch::Arm() {
    if (m_timer.Get() < 0) {
        return;
    }
    itimerspec far{};
    clock_gettime(CLOCK_REALTIME, &far.it_value);
    far.it_value.tv_sec += kFarAheadSeconds;
    timerfd_settime(m_timer.Get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
}

ClockChangeWatch::Change ClockChangeWatch::Check() {
    Change change = Change::None;
    if (m_timer.Get() >= 0) {
        std::uint64_t expirations = 0;
        if (read(m_timer.Get(), &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
            change = Change::ClockSet;
            Arm();  // a cancelled timer stays quiet until it is armed again
        }
    }
    const long offset = m_clock.UtcOffset();
    if (offset != m_offset) {
        m_offset = offset;
        if (change == Change::None) {
            change = Change::OffsetChanged;
        }
    }
    return change;
}
