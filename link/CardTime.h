#pragma once

#include "link/Clock.h"
#include "link/PortBase.h"

// How a card's clock is set over an open port.
struct SetTimeSending {
    int attempts = 3;
    // Each body carries the time of its own sending, but never a time before this
    // moment: a body sent just before a second boundary carries the second that the
    // boundary begins.
    Clock::TimePoint notBefore{};
    // Set to the moment the first body had been handed to the port, when one was.
    Clock::TimePoint* firstSent = nullptr;
};

// Sets one card's clock over an open port: the set-time body, made afresh for each
// attempt, up to sending.attempts times until the card acknowledges with 07 00. True
// when it did.
bool CorrectCardTime(CPortBase& port, const Clock& clock, const SetTimeSending& sending = {});
