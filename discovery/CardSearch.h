#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discovery/DiscoveryRow.h"
#include "link/LedCard.h"

// How a search came out: no session (the broadcast port could not be opened), no
// card (the query failed, an answer was bad, or nobody answered), or cards found.
enum class SearchStatus { OpenFailed, NoCard, Found };

// One search of the LAN: the rows in the order the answers arrived and, in step with
// them, the type code of each row's card.
struct SearchOutcome {
    SearchStatus status = SearchStatus::NoCard;
    std::vector<DiscoveryRow> rows;
    std::vector<std::int32_t> typeCodes;
    FindEnd end = FindEnd::Silence;
};

// Broadcasts the query from every adapter (a card session opened on port 5005),
// collects the answers within the limits and makes the rows, MAC cells included.
// Blocks for the whole search.
SearchOutcome SearchCards(const FindLimits& limits = {});

// A search as the discovery dialog runs it: the real one, or a stand-in in tests.
using CardSearch = std::function<SearchOutcome()>;
