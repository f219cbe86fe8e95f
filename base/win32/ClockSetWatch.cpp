#include "base/ClockSetWatch.h"

#include <chrono>

namespace {

// More than the clock service's slewing moves the wall clock between two checks a
// second apart, less than any step worth a correction.
constexpr long long kStepNs = 250'000'000;

long long WallAheadNs() {
    const auto wall = std::chrono::system_clock::now().time_since_epoch();
    const auto steady = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(wall - steady).count();
}

}  // namespace

ClockSetWatch::ClockSetWatch() : m_state(WallAheadNs()) {}

ClockSetWatch::~ClockSetWatch() = default;

int ClockSetWatch::Fd() const {
    return -1;
}

void ClockSetWatch::Arm() {
    m_state = WallAheadNs();
}

bool ClockSetWatch::TakeSet() {
    // The wall clock and the monotonic clock run on together unless the wall clock is
    // set; after a resume the monotonic clock has stood still while the wall clock went on.
    const long long before = m_state;
    Arm();
    const long long moved = m_state - before;
    return moved > kStepNs || moved < -kStepNs;
}
