#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimCard.h"

// What one card does with one well-formed request, whatever carried it: the reply
// frame it sends (empty: none), addressed from the card's card address to the PC and
// shaped by a hostile mode (HostileReply, whose Copies the front end sends).
// The card's state changes on the way: a dropped request counts down, and an
// accepted set-network gives the card its new parameters (the reply is built
// before, from the old ones). broadcast: the request reached every card, so a
// set-time goes unanswered.
std::vector<std::uint8_t> AnswerRequest(SimCard& card, const std::uint8_t* payload, int length,
                                        bool broadcast);
