// A search of the LAN on any answers, through the socket seam: the answers it takes
// become rows whose cells read as the card's record said, and find --json prints them
// as valid JSON that holds the same values.
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/FindJson.h"
#include "discovery/CardSearch.h"
#include "discovery/CardTypeText.h"
#include "discovery/DiscoveryRow.h"
#include "link/IpAddress.h"
#include "link/LedCard.h"
#include "link/PortUDP.h"
#include "tests/fuzz/FuzzFrames.h"
#include "tests/fuzz/Require.h"
#include "tests/support/FakeSocketApi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    FakeSocketApi sockets;
    std::size_t answers = 0;
    for (; answers < 16 && input.remaining_bytes() > 0; ++answers) {
        sockets.Queue(ConsumeCardMessage(input, kPcAddress),
                      FakeAddress(10, 77, 0, static_cast<std::uint8_t>(answers + 2)));
    }

    // The search as SearchCards runs it, but on the fake sockets and without the
    // look-up of MAC addresses, which would send to the addresses the answers give.
    std::vector<CardNetInfo> found;
    CLedCard card{PortFactory(sockets)};
    Require(card.OpenNet(nullptr, kCardUdpPort, false, false), "the broadcast port opens");
    FindEnd end = FindEnd::Silence;
    if (!card.FindCards(found, FindLimits{}, &end) || found.empty()) {
        return 0;
    }
    Require(found.size() <= answers, "one record per answer at most");
    Require(end == FindEnd::Silence, "the search ends when the answers stop");

    SearchOutcome outcome;
    outcome.status = SearchStatus::Found;
    for (const CardNetInfo& info : found) {
        outcome.cards.push_back(FoundCardOf(info, ""));
    }
    const std::vector<bool> added(found.size(), input.ConsumeBool());

    std::ostringstream out;
    PrintFindJson(out, outcome, &added);
    const nlohmann::json cards = nlohmann::json::parse(out.str(), nullptr, false);
    Require(!cards.is_discarded(), "find --json prints valid JSON");
    Require(cards.is_array() && cards.size() == found.size(), "one object per card");
    for (std::size_t i = 0; i < found.size(); ++i) {
        const CardNetInfo& info = found[i];
        const nlohmann::json& printed = cards[i];
        const std::string ip = MakeDiscoveryRow(static_cast<int>(i), outcome.cards[i])[1];
        Require(IsValidIpAddress(ip), "the row's address is valid");
        Require(printed.at("index") == i && printed.at("ip") == ip && printed.at("mac") == "" &&
                    printed.at("port") == info.UdpPort() && printed.at("type") == info.TypeCode() &&
                    printed.at("description") == DescribeCardType(info.TypeCode()) &&
                    printed.at("cardAddress") == info.CardAddress() &&
                    printed.at("baud") == (info.BaudFlag() != 0 ? 57600 : 9600) &&
                    printed.at("added") == static_cast<bool>(added[i]),
                "the printed card holds the values of its record");
    }
    return 0;
}
