#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "discovery/MacAddress.h"
#include "tests/integration/LanTest.h"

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
class SameSubnetTest : public LanTest {};

TEST_F(SameSubnetTest, MacCellsOfCardsOnTheSubnetAndNoneBehindTheRouter) {
    ASSERT_TRUE(StartCards({"--range", "10.77.128.1", "3", "--card", "10.78.0.1"}));
    const CommandResult result = Cli({"find"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 5u) << result.out;
    const std::string mac = CardsLinkMac();
    ASSERT_EQ(mac.size(), 17u);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_NE(lines[row].find(mac), std::string::npos) << lines[row];
    }
    EXPECT_EQ(lines[4].find(mac), std::string::npos) << lines[4];
}

TEST_F(SameSubnetTest, AddressesNobodyHoldsGiveEmptyTexts) {
    const std::vector<std::uint32_t> addresses = {inet_addr("10.77.0.2"), inet_addr("10.77.5.5"),
                                                  inet_addr("10.78.0.9"), inet_addr("10.77.0.1")};
    const std::vector<std::string> macs = GetMacsByIp(addresses);
    EXPECT_EQ(macs, (std::vector<std::string>{CardsLinkMac(), "", "", ""}));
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
