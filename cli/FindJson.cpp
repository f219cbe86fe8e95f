/*
 * Turns a search's outcome into one indented JSON array, built whole in memory and then written
 * with a closing newline. The ordered JSON type keeps the keys in the order they are set here.
 */
#include "cli/FindJson.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "discovery/CardTypeText.h"

void PrintFindJson(std::ostream& out, const SearchOutcome& outcome,
                   const std::vector<bool>* added) {
    // Made an array explicitly, so that a search without cards prints [] and not null.
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < outcome.cards.size(); ++i) {
        const FoundCard& found = outcome.cards[i];
        nlohmann::ordered_json card = {{"index", i},
                                       {"ip", found.IpText()},
                                       {"mac", found.mac},
                                       {"port", found.port},
                                       {"type", found.typeCode},
                                       {"description", DescribeCardType(found.typeCode)},
                                       {"cardAddress", found.cardAddress},
                                       {"baud", found.baud}};
        // A card found both ways lists both, broadcast first.
        nlohmann::ordered_json foundBy = nlohmann::ordered_json::array();
        if (found.byBroadcast) {
            foundBy.push_back("broadcast");
        }
        if (found.byRange) {
            foundBy.push_back("range");
        }
        card["foundBy"] = foundBy;
        card["clash"] = found.clash;
        card["replaced"] = found.replacedMac.empty() ? nlohmann::ordered_json(nullptr)
                                                     : nlohmann::ordered_json(found.replacedMac);
        // The flags are matched to the cards by index, so added needs an entry for each card.
        if (added != nullptr) {
            card["added"] = static_cast<bool>((*added)[i]);
        }
        cards.push_back(card);
    }
    out << cards.dump(2) << "\n";
}
