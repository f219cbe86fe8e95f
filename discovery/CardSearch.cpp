#include "discovery/CardSearch.h"

#include "link/PortUDP.h"

SearchOutcome SearchCards(const FindLimits& limits) {
    SearchOutcome outcome;
    std::vector<CardNetInfo> found;
    {
        CLedCard card;
        if (!card.OpenNet(nullptr, kCardUdpPort, false, true)) {
            outcome.status = SearchStatus::OpenFailed;
            return outcome;
        }
        // After a bad answer the records collected before it are not shown.
        if (!card.FindCards(found, limits, &outcome.end) || found.empty()) {
            return outcome;
        }
    }
    outcome.status = SearchStatus::Found;
    outcome.rows = MakeDiscoveryRows(found);
    outcome.typeCodes.reserve(found.size());
    for (const CardNetInfo& info : found) {
        outcome.typeCodes.push_back(info.TypeCode());
    }
    return outcome;
}
