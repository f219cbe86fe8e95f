#pragma once

#include "link/Clock.h"
#include "link/PortBase.h"

// Sets one card's clock over an open port: the set-time body, made afresh for each
// attempt so that it carries the time of its own sending, up to attempts times until
// the card acknowledges with 07 00. True when it did.
bool CorrectCardTime(CPortBase& port, const Clock& clock, int attempts = 3);
