/*
 * Stands in for what surrounds the correction scheduler, so that a test can drive it without real
 * timers, a network or the kernel's clock state. The scheduler arms a timer, tells an event or
 * asks for a correction, and the double merely keeps that in public fields for the test to read.
 * In the other direction the test sets the fields that answer the scheduler, such as whether a
 * pass is under way. Events become values of one variant type with equality, so a whole history is
 * compared as a vector, order included.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>
#include <type_traits>
#include <variant>
#include <vector>

#include "correction/ClockSync.h"
#include "correction/CorrectionEvents.h"
#include "correction/SchedulerHost.h"
#include "tests/support/TestClock.h"

// Fires nothing by itself: keeps what the scheduler armed, for the test to fire.
class RecordingTimers : public SchedulerTimers {
public:
    void ArmIntervalTimer(std::chrono::milliseconds period) override { interval = period; }
    void DisarmIntervalTimer() override { interval.reset(); }
    void ArmBoundaryTimer(std::chrono::milliseconds delay) override { boundary = delay; }

    std::optional<std::chrono::milliseconds> interval;  // timer 2's period while armed
    // Nothing in this class empties it: the test does so before it plays the shot, so that a shot
    // armed during the callback is kept.
    std::optional<std::chrono::milliseconds> boundary;  // the shot not yet fired
};

// The events of the scheduler and the IP pass, as a test compares them.
namespace event {
struct Started {
    CorrectionMode mode;
    bool operator==(const Started&) const = default;
};
struct Stopped {
    // The variant's == first compares which alternative is held and then calls that alternative's
    // ==, so even a struct without fields needs the operator.
    bool operator==(const Stopped&) const = default;
};
struct IntervalRefused {
    bool operator==(const IntervalRefused&) const = default;
};
struct ModeChanged {
    CorrectionMode mode;
    bool operator==(const ModeChanged&) const = default;
};
struct CorrectionSent {
    CorrectionMode mode;
    bool operator==(const CorrectionSent&) const = default;
};
struct Skipped {
    SkipReason reason;
    bool operator==(const Skipped&) const = default;
};
struct BroadcastNotSent {
    bool operator==(const BroadcastNotSent&) const = default;
};
struct ClockStepped {
    ClockChangeWatch::Change change;
    // False also when a broadcast was already waiting for its second and is merely timed anew.
    bool corrected;
    bool operator==(const ClockStepped&) const = default;
};
struct PassCounted {
    PassCounts counts;
    bool operator==(const PassCounted&) const = default;
};

using Event = std::variant<Started, Stopped, IntervalRefused, ModeChanged, CorrectionSent, Skipped,
                           BroadcastNotSent, ClockStepped, PassCounted>;

// Stands in this namespace so that argument-dependent lookup finds it for the variant through its
// alternatives.
inline void PrintTo(const Event& e, std::ostream* out) {
    std::visit(
        [out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The final else is meant for PassCounted: a new alternative without a branch of its
            // own lands there and does not compile unless it has counts.
            if constexpr (std::is_same_v<T, event::Started>) {
                *out << "started " << ModeName(v.mode);
            } else if constexpr (std::is_same_v<T, event::Stopped>) {
                *out << "stopped";
            } else if constexpr (std::is_same_v<T, event::IntervalRefused>) {
                *out << "interval refused";
            } else if constexpr (std::is_same_v<T, event::ModeChanged>) {
                *out << "mode " << ModeName(v.mode);
            } else if constexpr (std::is_same_v<T, event::CorrectionSent>) {
                *out << "sent " << ModeName(v.mode);
            } else if constexpr (std::is_same_v<T, event::Skipped>) {
                *out << (v.reason == SkipReason::PassUnderWay ? "skipped: pass under way"
                                                              : "skipped: clock unsynchronised");
            } else if constexpr (std::is_same_v<T, event::BroadcastNotSent>) {
                *out << "broadcast not sent";
            } else if constexpr (std::is_same_v<T, event::ClockStepped>) {
                *out << "clock stepped " << static_cast<int>(v.change)
                     << (v.corrected ? " corrected" : " not corrected");
            } else {
                *out << "counts " << v.counts.correcting << "/" << v.counts.succeeded << "/"
                     << v.counts.failed;
            }
        },
        e);
}
}  // namespace event

using event::Event;

// Keeps every event but the tick in order; of the ticks, the last.
class RecordingEvents : public CorrectionEvents {
public:
    struct Tick {
        std::tm now{};
        // Empty on a tick while automatic correction is stopped.
        std::optional<std::chrono::seconds> left;
        bool synchronised = true;
    };

    void Ticked(const std::tm& now, std::optional<std::chrono::seconds> left,
                bool synchronised) override {
        // Kept apart from the events, so the ticks a test needs for the countdown do not turn up
        // in its expected list.
        tick = Tick{now, left, synchronised};
    }
    // Within this class the plain name means the method, hence event:: before the struct.
    void Started(CorrectionMode mode) override { events.push_back(event::Started{mode}); }
    void Stopped() override { events.push_back(event::Stopped{}); }
    void IntervalRefused() override { events.push_back(event::IntervalRefused{}); }
    void ModeChanged(CorrectionMode mode) override { events.push_back(event::ModeChanged{mode}); }
    void CorrectionSent(CorrectionMode mode) override {
        events.push_back(event::CorrectionSent{mode});
    }
    void Skipped(SkipReason reason) override { events.push_back(event::Skipped{reason}); }
    void BroadcastNotSent() override { events.push_back(event::BroadcastNotSent{}); }
    void ClockStepped(ClockChangeWatch::Change change, bool corrected) override {
        events.push_back(event::ClockStepped{change, corrected});
    }
    void PassCounted(const PassCounts& counts) override {
        events.push_back(event::PassCounted{counts});
    }

    // How many events of type T were heard.
    template <typename T>
    std::size_t Count() const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(),
                          [](const Event& e) { return std::holds_alternative<T>(e); }));
    }

    std::vector<Event> events;
    std::optional<Tick> tick;
};

inline void PrintTo(const PassCounts& counts, std::ostream* out) {
    *out << counts.correcting << " correcting, " << counts.succeeded << " succeeded, "
         << counts.failed << " failed";
}

// The counts an IP pass tells, in order.
class CountsSeen : public CorrectionEvents {
public:
    // The other callbacks are left to the base class; the counts are copied, as the reference need
    // not outlive the call.
    void PassCounted(const PassCounts& counts) override { seen.push_back(counts); }

    std::vector<PassCounts> seen;
};

// The kernel's word on the PC clock, as the test sets it.
class TestClockSync : public ClockSync {
public:
    ClockSyncState Read() const override { return state; }
    // Starts out synchronised, so tests about something else need not touch it; a change shows at
    // the next Read.
    ClockSyncState state{true, 1000, 500};
};

// Counts the corrections instead of sending them; a broadcast leaves while
// broadcastsLeave.
class CountingSender : public CorrectionSender {
public:
    bool SendBroadcastTime() override {
        // Counted before the answer, so attempts that fail count too.
        ++broadcasts;
        return broadcastsLeave;
    }
    // Leaves underWay as it is: the test alone says whether a pass is running.
    void StartIpPass() override { ++passes; }
    bool PassUnderWay() const override { return underWay; }

    int broadcasts = 0;
    int passes = 0;
    bool underWay = false;
    bool broadcastsLeave = true;
};
