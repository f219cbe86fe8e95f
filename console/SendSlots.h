#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/Clock.h"

// When the workers of a pass send their first bodies: one slot per worker, in list
// order, spacing apart, the middle of them on a second boundary. A card's clock
// starts its second when the second is written, so a body of the boundary's second
// that arrives d before the boundary sets the card d ahead, and one that arrives d
// after it sets the card d behind: sends spread around the boundary keep the worst
// error at half the burst, and workers that wake one after another do not contend.
class SendSlots {
public:
    using Duration = Clock::TimePoint::duration;

    // The slots of count workers, centred on the first second boundary that leaves
    // the first slot at or after readyBy.
    static SendSlots Plan(Clock::TimePoint readyBy, std::size_t count, Duration spacing);

    Clock::TimePoint Boundary() const { return m_boundary; }
    Duration Spacing() const { return m_spacing; }
    // The slot of the worker at index, 0 the first of the list.
    Clock::TimePoint At(std::size_t index) const;
    // From the first slot to the last.
    Duration Spread() const;

private:
    SendSlots(Clock::TimePoint boundary, std::size_t count, Duration spacing)
        : m_boundary(boundary), m_count(count), m_spacing(spacing) {}

    Clock::TimePoint m_boundary;
    std::size_t m_count;
    Duration m_spacing;
};

// The processor time the calling thread has used so far.
SendSlots::Duration ThreadCpuTime();
using CpuClock = SendSlots::Duration (*)();

// The processor time each worker of a pass spent on its card from waking at its slot:
// making and sending its bodies and taking the answer. Their median is the spacing
// of the next pass's slots: one processor then keeps up with the workers' own work,
// and what else a pass costs (waking the workers, handling their results) has the
// others. Processor time, unlike the time on the clock, does not grow while a worker
// waits for a processor, so a pass whose workers all woke at once measures it as
// well as one whose workers woke in turn. Each worker records its own entry; safe to
// read while workers still record.
class SendCosts {
public:
    explicit SendCosts(std::size_t workers);

    void Record(std::size_t worker, SendSlots::Duration cost);
    // The median of the costs recorded so far; nothing when no worker recorded one.
    std::optional<SendSlots::Duration> Median() const;

private:
    static constexpr std::int64_t kNone = -1;
    std::vector<std::atomic<std::int64_t>> m_nanoseconds;
};
