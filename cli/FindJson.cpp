#include "cli/FindJson.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

void PrintFindJson(std::ostream& out, const SearchOutcome& outcome,
                   const std::vector<bool>* added) {
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
        const DiscoveryRow& row = outcome.rows[i];
        nlohmann::ordered_json card = {{"index", i},
                                       {"ip", row[1]},
                                       {"mac", row[2]},
                                       {"port", std::stoi(row[3])},
                                       {"type", outcome.typeCodes[i]},
                                       {"description", row[4]},
                                       {"cardAddress", std::stoi(row[5])},
                                       {"baud", std::stoi(row[6])}};
        if (added != nullptr) {
            card["added"] = static_cast<bool>((*added)[i]);
        }
        cards.push_back(card);
    }
    out << cards.dump(2) << "\n";
}
