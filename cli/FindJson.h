#pragma once

#include <iosfwd>
#include <vector>

#include "discovery/CardSearch.h"

// The cards a search found as find --json prints them: an array with one object per
// card, in answer order, the type as the code set-net --type takes. With added (from
// --add), whether each card was put on the card list.
void PrintFindJson(std::ostream& out, const SearchOutcome& outcome, const std::vector<bool>* added);
