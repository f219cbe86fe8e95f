/*
 * Plans when the workers of a pass send and learns from the times they really sent. Plan places
 * the slots evenly around a second boundary and At gives each worker its own. The workers then
 * record their send times in SendTimes, Pace reduces these to one typical gap, and NextSpacing
 * turns that gap into a spacing that Plan can take for a later pass.
 */
#include "correction/SendSlots.h"

#include <algorithm>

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
    // Multiplying before halving keeps the half steps: 4 slots 10 ms apart give halves of -3, -1,
    // 1 and 3, so -15, -5, 5 and 15 ms from the boundary.
    return m_boundary + m_spacing * halves / 2;
}

SendSlots::Duration SendSlots::Spread() const {
    return m_count == 0 ? Duration::zero() : At(m_count - 1) - At(0);
}

SendTimes::SendTimes(std::size_t workers) : m_nanoseconds(workers) {
    // kNone marks a worker that has not sent, so that Pace can leave it out.
    for (std::atomic<std::int64_t>& ready : m_nanoseconds) {
        ready.store(kNone, std::memory_order_relaxed);
    }
}

void SendTimes::Record(std::size_t worker, Clock::TimePoint sent) {
    m_nanoseconds[worker].store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sent.time_since_epoch()).count(),
        std::memory_order_relaxed);
}

std::optional<SendSlots::Duration> SendTimes::Pace() const {
    std::vector<std::int64_t> recorded;
    for (const std::atomic<std::int64_t>& ready : m_nanoseconds) {
        if (const std::int64_t ns = ready.load(std::memory_order_relaxed); ns != kNone) {
            recorded.push_back(ns);
        }
    }
    if (recorded.size() < 2) {
        return std::nullopt;
    }
    std::sort(recorded.begin(), recorded.end());
    // With two or more entries, last lies after first.
    const std::size_t first = recorded.size() / 20;
    // Cuts a twentieth off each end: 40 sends keep indexes 2 to 37, so 35 gaps, while fewer than
    // 20 lose none.
    const std::size_t last = recorded.size() - 1 - first;
    std::vector<std::int64_t> gaps;
    gaps.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        gaps.push_back(recorded[i + 1] - recorded[i]);
    }
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return std::chrono::duration_cast<SendSlots::Duration>(std::chrono::nanoseconds(*middle));
}

SendSlots::Duration SendTimes::NextSpacing(SendSlots::Duration spacing,
                                           std::optional<SendSlots::Duration> pace,
                                           std::size_t count) {
    if (pace) {
        if (spacing == SendSlots::Duration::zero()) {
            // With no spacing yet there is nothing to average, so the pace is taken whole.
            spacing = *pace;
        } else if (*pace > spacing + spacing / 32 || *pace < spacing - spacing / 32) {
            spacing = (spacing + *pace) / 2;
        } else {
            spacing -= spacing / 32;
        }
    }
    // The max keeps an empty pass from dividing by zero.
    const SendSlots::Duration widest =
        SendSlots::Duration(std::chrono::seconds(1)) /
        static_cast<SendSlots::Duration::rep>(std::max<std::size_t>(count, 1));
    return std::min(spacing, widest);
}
