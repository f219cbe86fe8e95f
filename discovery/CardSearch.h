#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discovery/FoundCard.h"
#include "discovery/RangeSearch.h"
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

// The broadcast search when broadcast is set (as SearchCards), then the search of
// the plan's ranges when it names any (SearchRanges): the cards of both in the order
// they were first found, a card both found once, each marked by how it was found.
// OpenFailed only when neither search could open its socket.
SearchOutcome SearchCardsAndRanges(bool broadcast, const RangeSearchPlan& plan,
                                   const FindLimits& limits = {});

// A search as the discovery dialog runs it: the real one, or a stand-in in tests.
using CardSearch = std::function<SearchOutcome()>;

// The search of the desktop program's discovery dialog: the broadcast, and the ranges
// the settings file names (SettingsSearchRanges) at the default rate, so that it
// finds what lumochron-cli find finds. Ranges that do not read are not searched.
// stop, when set, ends the ranges' search early (RangeSearchPlan::stop).
SearchOutcome SearchWithSettings(const std::string& settingsPath,
                                 const std::atomic<bool>* stop = nullptr);
CardSearch SearchOfSettings(const std::string& settingsPath);

// Why the search ended other than by the cards falling silent, in one line of the
// current language: a limit (limits are the ones it ran with) or a bad answer and its
// sender. The empty text when they fell silent.
std::string SearchEndNote(const SearchOutcome& outcome, const FindLimits& limits);
