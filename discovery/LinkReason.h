#pragma once

#include <string>

#include "discovery/HardParamForm.h"
#include "link/LinkFailure.h"

// Why the card could not be reached, in one line of the current language: "Connection
// control card failed: " and the reason; only the first part when there is none.
std::string ConnectionFailedText(LinkFailure failure);

// The string number that tells a set-network outcome.
int SetNetMessage(SetNetOutcome outcome);
