/*
 * Works out when each worker of a pass sends, and measures what the sending costs in processor
 * time. Plan picks the boundary, and At derives each slot from it and from the count and spacing,
 * so no list of slots is kept. SendCosts holds one atomic entry per worker, and Median reduces the
 * filled ones to a single cost.
 */
#include "console/SendSlots.h"

#include <algorithm>
#include <ctime>

SendSlots SendSlots::Plan(Clock::TimePoint readyBy, std::size_t count, Duration spacing) {
    // From the first slot to the boundary: half the spread.
    const Duration lead =
        count == 0 ? Duration::zero() : spacing * static_cast<Duration::rep>(count - 1) / 2;
    return SendSlots(NextSecond(readyBy + lead), count, spacing);
}

Clock::TimePoint SendSlots::At(std::size_t index) const {
    // index − (count − 1) / 2 slots from the boundary, in halves so that an even
    // count has the boundary between its two middle slots.
    const auto halves =
        2 * static_cast<Duration::rep>(index) - static_cast<Duration::rep>(m_count) + 1;
    // The count is made signed first because early slots lie before the boundary: with four
    // workers 10 ms apart, halves is -3, -1, 1 and 3, which gives -15, -5, 5 and 15 ms.
    return m_boundary + m_spacing * halves / 2;
}

SendSlots::Duration SendSlots::Spread() const {
    return m_count == 0 ? Duration::zero() : At(m_count - 1) - At(0);
}

SendSlots::Duration ThreadCpuTime() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::duration_cast<SendSlots::Duration>(std::chrono::seconds(used.tv_sec) +
                                                           std::chrono::nanoseconds(used.tv_nsec));
}

SendCosts::SendCosts(std::size_t workers) : m_nanoseconds(workers) {
    for (std::atomic<std::int64_t>& cost : m_nanoseconds) {
        cost.store(kNone, std::memory_order_relaxed);
    }
}

void SendCosts::Record(std::size_t worker, SendSlots::Duration cost) {
    m_nanoseconds[worker].store(std::chrono::duration_cast<std::chrono::nanoseconds>(cost).count(),
                                std::memory_order_relaxed);
}

std::optional<SendSlots::Duration> SendCosts::Median() const {
    std::vector<std::int64_t> recorded;
    for (const std::atomic<std::int64_t>& cost : m_nanoseconds) {
        if (const std::int64_t ns = cost.load(std::memory_order_relaxed); ns != kNone) {
            recorded.push_back(ns);
        }
    }
    if (recorded.empty()) {
        return std::nullopt;
    }
    // With an even number of entries this is the upper of the two middle ones: of four, the third
    // smallest.
    const auto middle = recorded.begin() + static_cast<std::ptrdiff_t>(recorded.size() / 2);
    std::nth_element(recorded.begin(), middle, recorded.end());
    return std::chrono::duration_cast<SendSlots::Duration>(std::chrono::nanoseconds(*middle));
}
