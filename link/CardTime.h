#pragma once

#include "link/Clock.h"
#include "link/LinkFailure.h"
#include "link/PortBase.h"

// Sets one card's clock over an open port: the set-time body, made afresh for each
// attempt, up to attempts times until the card answers. None when it acknowledged
// with 07 00, else why not: the read code of the last attempt, or the answer. Each
// body carries the time of its own sending, but never a time before notBefore: a body
// sent just before a second boundary carries the second that the boundary begins.
LinkFailure CorrectCardTime(CPortBase& port, const Clock& clock, int attempts = 3,
                            Clock::TimePoint notBefore = {});
