#pragma once

#include <string>

#include "link/LinkFailure.h"

// Why an exchange with a card failed, in the current language: "no reply within the
// attempts" and the like; empty for None.
std::string LinkFailureText(LinkFailure failure);
// Why a correction needed a second try, in the current language; empty for None.
std::string SecondTryText(SecondTry why);
