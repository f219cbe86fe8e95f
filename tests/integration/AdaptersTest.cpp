#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "discovery/MacAddress.h"
#include "tests/cardlist/TempDir.h"
#include "tests/integration/LanTest.h"
#include "tests/support/JsonText.h"

namespace {

// The hardware address of the cards side's link, as the MAC cells show it.
std::string CardsLinkMac() {
    const CommandResult peer = RunCommand(
        {"ip", "netns", "exec", std::getenv("LUMO_CARDS_NS"), "cat", "/sys/class/net/lan0/address"},
        std::chrono::seconds(10));
    std::string mac = peer.out.substr(0, 17);
    std::transform(mac.begin(), mac.end(), mac.begin(),
                   [](char c) { return c == ':' ? '-' : static_cast<char>(std::toupper(c)); });
    return mac;
}

// Runs lumochron-cli in English with no choice of adapter.
CommandResult CliOnEveryAdapter(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--lang", "en"});
    return RunCli(arguments);
}

// Cards on the PC's own subnet (with-vlan --same-subnet): the PC has never exchanged a
// datagram with them, so their hardware addresses must be resolved actively.
class SameSubnetTest : public LanTest {
protected:
    // The MAC cells of find --json, in the order of the rows, after the addresses.
    std::vector<std::pair<std::string, std::string>> FoundMacs() {
        const CommandResult result = Cli({"find", "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::pair<std::string, std::string>> rows;
        for (const JsonRow& row : JsonRows(result.out).value_or(std::vector<JsonRow>{})) {
            rows.emplace_back(JsonString(row.at("ip")), JsonString(row.at("mac")));
        }
        return rows;
    }

    TempDir dir;
};

// Each card answers with a hardware address of its own, 02-4C and the four parts of
// the address it was started at; it keeps it when it moves. A card behind the router
// has none.
TEST_F(SameSubnetTest, EachCardHasItsOwnMacAndIsReachedAtIt) {
    ASSERT_TRUE(StartCards({"--range", "10.77.128.1", "3", "--card", "10.78.0.1"}));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(FoundMacs(), (Rows{{"10.77.128.1", "02-4C-0A-4D-80-01"},
                                 {"10.77.128.2", "02-4C-0A-4D-80-02"},
                                 {"10.77.128.3", "02-4C-0A-4D-80-03"},
                                 {"10.78.0.1", ""}}));

    // The PC reaches each card at that hardware address: one acknowledged set-time each.
    WriteBytes(dir.File("Set.ini"),
               "[INIT]\nnCount=3\n[Screen1]\nIpAddress=10.77.128.1\n"
               "[Screen2]\nIpAddress=10.77.128.2\n[Screen3]\nIpAddress=10.77.128.3\n");
    const CommandResult corrected = Cli({"--config", dir.File("Set.ini"), "correct", "ip"});
    EXPECT_EQ(corrected.exitCode, 0) << corrected.out << corrected.err;
    const std::vector<SimRequest> setTimes = RequestsOf(7, 3);
    ASSERT_EQ(setTimes.size(), 3u);
    for (const SimRequest& request : setTimes) {
        EXPECT_FALSE(request.broadcast) << request.card;
    }

    const CommandResult moved =
        Cli({"set-net", "10.77.128.3", "--type", "5", "--new-ip", "10.77.128.9"});
    ASSERT_EQ(moved.exitCode, 0) << moved.out << moved.err;
    EXPECT_EQ(FoundMacs(), (Rows{{"10.77.128.1", "02-4C-0A-4D-80-01"},
                                 {"10.77.128.2", "02-4C-0A-4D-80-02"},
                                 {"10.77.128.9", "02-4C-0A-4D-80-03"},
                                 {"10.78.0.1", ""}}));
}

// A listed card that answers with another hardware address than the one find last saw
// was replaced; the addresses seen are kept in the user's state directory.
TEST_F(SameSubnetTest, AListedCardWithAnotherMacWasReplaced) {
    setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
    const std::string settings = dir.File("Set.ini");
    WriteBytes(settings, "[INIT]\nnCount=1\n[Screen1]\nIpAddress=10.77.128.40\n");
    const auto replaced = [&] {
        const CommandResult found = Cli({"--config", settings, "find", "--json"});
        EXPECT_EQ(found.exitCode, 0) << found.err;
        std::vector<std::string> values;
        for (const JsonRow& row : JsonRows(found.out).value_or(std::vector<JsonRow>{})) {
            values.push_back(row.at("ip") + " " + row.at("mac") + " " + row.at("replaced"));
        }
        return values;
    };
    ASSERT_TRUE(StartCards({"--card", "10.77.128.40", "--card", "10.77.128.41"}));
    EXPECT_EQ(replaced(),
              (std::vector<std::string>{"\"10.77.128.40\" \"02-4C-0A-4D-80-28\" null",
                                        "\"10.77.128.41\" \"02-4C-0A-4D-80-29\" null"}));
    EXPECT_EQ(ReadBytes(dir.File("state/lumochron/macs")),
              "lumochron macs 1\n10.77.128.40 02-4C-0A-4D-80-28\n");

    // The card is swapped for one with another hardware address at its address.
    sim.Stop();
    RunCommand({"ip", "neigh", "flush", "all"}, std::chrono::seconds(5));
    ASSERT_TRUE(StartCards({"--card", "10.77.128.40,mac=02:4c:00:00:00:99", "--card",
                            "10.77.128.41,mac=02:4c:00:00:00:98"}));
    EXPECT_EQ(replaced(), (std::vector<std::string>{
                              "\"10.77.128.40\" \"02-4C-00-00-00-99\" \"02-4C-0A-4D-80-28\"",
                              "\"10.77.128.41\" \"02-4C-00-00-00-98\" null"}));  // not listed
    // Seen now, it is no longer replaced; a damaged file counts as none.
    EXPECT_EQ(replaced()[0], "\"10.77.128.40\" \"02-4C-00-00-00-99\" null");
    WriteBytes(dir.File("state/lumochron/macs"), "lumochron macs 1\n10.77.128.40 junk\n");
    EXPECT_EQ(replaced()[0], "\"10.77.128.40\" \"02-4C-00-00-00-99\" null");
    unsetenv("XDG_STATE_HOME");
}

TEST_F(SameSubnetTest, AddressesNobodyHoldsGiveEmptyTexts) {
    const std::vector<std::uint32_t> addresses = {inet_addr("10.77.0.2"), inet_addr("10.77.5.5"),
                                                  inet_addr("10.78.0.9"), inet_addr("10.77.0.1")};
    const std::vector<std::string> macs = GetMacsByIp(addresses);
    EXPECT_EQ(macs, (std::vector<std::string>{CardsLinkMac(), "", "", ""}));
}

// More cards than the socket can hold requests for while their addresses are unresolved:
// the look-up goes on asking as the first ones resolve, and every card gets its own.
// Addresses the other cases leave alone: the PC's neighbour table outlives a case.
TEST_F(SameSubnetTest, EveryOneOfHundredsOfCardsGetsItsMac) {
    constexpr std::uint32_t kCards = 800;
    const std::uint32_t first = ntohl(inet_addr("10.77.200.1"));
    ASSERT_TRUE(StartCards({"--range", "10.77.200.1", std::to_string(kCards)}));
    std::vector<std::uint32_t> addresses;
    for (std::uint32_t i = 0; i < kCards; ++i) {
        addresses.push_back(htonl(first + i));
    }
    // Time enough for the cards to answer; what is never asked for stays empty.
    const std::vector<std::string> macs = GetMacsByIp(addresses, std::chrono::seconds(2));
    std::size_t wrong = 0;
    for (std::uint32_t i = 0; i < kCards; ++i) {
        char expected[18];
        const std::uint32_t address = first + i;
        std::snprintf(expected, sizeof expected, "02-4C-%.2X-%.2X-%.2X-%.2X", address >> 24,
                      (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
        if (macs[i] != expected && wrong++ == 0) {
            ADD_FAILURE() << "card " << i << ": \"" << macs[i] << "\", not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0u) << "cards without their own MAC, of " << kCards;
}

// A PC with a second adapter (with-vlan --two-adapters) that comes first and holds the
// default route; the cards are on the other one.
class TwoAdaptersTest : public LanTest {};

TEST_F(TwoAdaptersTest, FindAndBroadcastCorrectionReachTheCardsOfEveryAdapter) {
    ASSERT_TRUE(StartCards({"--range", "10.78.0.1", "3"}));
    const CommandResult found = CliOnEveryAdapter({"find"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(Lines(found.out).size(), 4u) << found.out;
    EXPECT_EQ(RequestsOf(1, 3).size(), 3u) << "one query each, not one per adapter";

    const CommandResult corrected = CliOnEveryAdapter({"correct", "broadcast"});
    ASSERT_EQ(corrected.exitCode, 0) << corrected.err;
    EXPECT_EQ(RequestsOf(7, 3).size(), 3u);

    // --local-ip keeps the search to the adapter without cards.
    const CommandResult restricted = RunCli({"--lang", "en", "--local-ip", "10.79.0.1", "find"});
    EXPECT_EQ(restricted.exitCode, 3) << restricted.out;
    EXPECT_EQ(RequestsOf(1).size(), 3u);
}

}  // namespace
