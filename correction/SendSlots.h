#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// When each worker of a pass sent its first body, at its slot or, when it fell behind,
// as soon as it could: how fast this machine got through the slots. Each worker
// records its own entry; safe to read while workers still record.
class SendTimes {
public:
    explicit SendTimes(std::size_t workers);

    void Record(std::size_t worker, Clock::TimePoint sent);
    // The time from one send to the next in the order they left: the median of those
    // gaps over the middle nine tenths of the sends recorded, so that neither a few
    // workers that wait for a processor or start late, nor a stall that holds some
    // sends back, set it. Sends that fell behind their slots and then left one after
    // another show the pace the machine keeps, also when it is faster than the
    // slots. Nothing when fewer than two recorded.
    std::optional<SendSlots::Duration> Pace() const;

    // The spacing of the next pass's slots, from this one's spacing and the pace its
    // sends kept. A pass whose sends kept to its slots, within a thirty-second, may
    // keep up with closer ones: the spacing shrinks by a thirty-second. One whose
    // sends kept another pace, slower or faster, moves halfway to it, so that one odd
    // pass does not set the slots for good, and a spacing widened by a slow pass comes
    // down again. Workers that fall behind their slots set the last cards of a long
    // list late, so the spacing keeps close to the pace: with an eighth either way,
    // the last workers of 10,000 cards on 2 processors sent 15-30 ms after their
    // slots. Slots never spread over more than a second.
    static SendSlots::Duration NextSpacing(SendSlots::Duration spacing,
                                           std::optional<SendSlots::Duration> pace,
                                           std::size_t count);

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    std::vector<std::atomic<std::int64_t>> m_nanoseconds;  // since the epoch
};
