#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <optional>

#include "correction/ClockChangeWatch.h"

// How a correction goes out: one broadcast to every card, or to each card of the list
// by its address (IP mode). None when no mode is chosen: nothing is sent.
enum class CorrectionMode { None, Broadcast, Ip };

// The mode of an index as the settings' CorrectMode stores it: 0 broadcast, 1 IP,
// anything else none.
constexpr CorrectionMode CorrectionModeAt(int index) {
    return index == 0   ? CorrectionMode::Broadcast
           : index == 1 ? CorrectionMode::Ip
                        : CorrectionMode::None;
}

// The index back: 0, 1, or -1 for none.
constexpr int ModeIndex(CorrectionMode mode) {
    return mode == CorrectionMode::Broadcast ? 0 : mode == CorrectionMode::Ip ? 1 : -1;
}

// The mode's name where programs read it (the state file, the metrics): "broadcast",
// "ip" or "none".
constexpr const char* ModeName(CorrectionMode mode) {
    return mode == CorrectionMode::Broadcast ? "broadcast"
           : mode == CorrectionMode::Ip      ? "ip"
                                             : "none";
}

// Where the cards of an IP pass stand.
struct PassCounts {
    std::size_t correcting = 0;
    std::size_t succeeded = 0;
    std::size_t failed = 0;

    bool operator==(const PassCounts&) const = default;
};

// Why a correction that was asked for did not start.
enum class SkipReason {
    ClockUnsynchronised,  // a synchronised PC clock is required and it is not
    PassUnderWay,         // a pass asked for while the cards of one are still correcting
};

// What the correction scheduler and the IP pass tell their owner. Each front end
// turns the events into what it shows: the desktop program into the states and texts
// of its window, the service into journal lines. Every event has an empty default,
// so an owner hears only what it needs.
class CorrectionEvents {
public:
    virtual ~CorrectionEvents() = default;

    // Once a second: the local time, the seconds left until the next correction
    // while automatic correction runs, and whether the kernel holds the PC clock for
    // synchronised.
    virtual void Ticked(const std::tm& /*now*/, std::optional<std::chrono::seconds> /*left*/,
                        bool /*synchronised*/) {}
    // Automatic correction started in a mode, its interval timer armed.
    virtual void Started(CorrectionMode /*mode*/) {}
    virtual void Stopped() {}
    // An interval under ten seconds: automatic correction does not start.
    virtual void IntervalRefused() {}
    virtual void ModeChanged(CorrectionMode /*mode*/) {}
    // A correction begins in a mode (at the interval, when asked for at once, after a
    // time jump); with mode none nothing goes out.
    virtual void CorrectionSent(CorrectionMode /*mode*/) {}
    virtual void Skipped(SkipReason /*reason*/) {}
    // A broadcast could not leave; it is tried again at the next second.
    virtual void BroadcastNotSent() {}
    // The PC's time jumped; corrected tells whether a correction started at once.
    virtual void ClockStepped(ClockChangeWatch::Change /*change*/, bool /*corrected*/) {}
    // An IP pass began, or one of its cards has its result.
    virtual void PassCounted(const PassCounts& /*counts*/) {}
};
