#include "discovery/CardSearch.h"

#include "base/Ipv4Text.h"
#include "link/PortUDP.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

SearchOutcome SearchCards(const FindLimits& limits) {
    SearchOutcome outcome;
    std::vector<CardNetInfo> found;
    {
        CLedCard card;
        if (!card.OpenNet(nullptr, kCardUdpPort, false, true)) {
            outcome.status = SearchStatus::OpenFailed;
            return outcome;
        }
        // A bad answer ends the search, but the cards that answered before it are
        // shown; the query itself failing shows none.
        const bool read = card.FindCards(found, limits, &outcome.end, &outcome.badAnswerFrom);
        if ((!read && outcome.end != FindEnd::BadAnswer) || found.empty()) {
            return outcome;
        }
    }
    outcome.status = SearchStatus::Found;
    outcome.cards = ResolveFoundCards(found);
    return outcome;
}

std::string SearchEndNote(const SearchOutcome& outcome, const FindLimits& limits) {
    switch (outcome.end) {
        case FindEnd::Silence:
            return {};
        case FindEnd::TimeLimit:
            return FormatText(
                kFmtSearchTimeLimit,
                static_cast<int>(std::chrono::ceil<std::chrono::seconds>(limits.time).count()));
        case FindEnd::AnswerLimit:
            return FormatText(kFmtSearchAnswerLimit, static_cast<int>(limits.answers));
        case FindEnd::BadAnswer:
            return FormatText(kFmtBadAnswer, Ipv4Text(outcome.badAnswerFrom));
    }
    return {};
}
