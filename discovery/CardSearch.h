#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discovery/FoundCard.h"
#include "link/LedCard.h"

// How a search came out: no session (the broadcast port could not be opened), no
// card (the query failed, or no sound answer came before the search ended), or cards
// found.
enum class SearchStatus { OpenFailed, NoCard, Found };

// One search of the LAN: the cards in the order their answers arrived. A bad answer
// ends the search; the cards that answered before it are kept.
struct SearchOutcome {
    SearchStatus status = SearchStatus::NoCard;
    std::vector<FoundCard> cards{};
    FindEnd end = FindEnd::Silence;
    std::uint32_t badAnswerFrom = 0;  // with FindEnd::BadAnswer, network byte order
};

// Broadcasts the query from every adapter (a card session opened on port 5005),
// collects the answers within the limits and looks up the cards' hardware addresses.
// Blocks for the whole search.
SearchOutcome SearchCards(const FindLimits& limits = {});

// Why the search ended other than by the cards falling silent, in one line of the
// current language: a limit (limits are the ones it ran with) or a bad answer and its
// sender. The empty text when they fell silent.
std::string SearchEndNote(const SearchOutcome& outcome, const FindLimits& limits);

// A search as the discovery dialog runs it: the real one, or a stand-in in tests.
using CardSearch = std::function<SearchOutcome()>;
