
/*
 * Runs the command line's set-net against simulated cards and judges it three ways: exit code and
 * printed text, the requests the simulator logged, and where the card answers afterwards. A
 * successful run leaves three requests in the log: handshake (0), query (1) and set (3). The
 * failure tests check how far down that sequence a run gets. LanTest supplies the simulator and
 * the log access, so StartCards has to succeed before a log check means anything.
 */
#include "tests/integration/LanTest.h"
#include "tests/support/JsonText.h"

namespace {

class SetNetTest : public LanTest {};

TEST_F(SetNetTest, CardTakesNewAddressAndAnswersThere) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.5,addr=9,baud=0"}));

    // The leading zeros in 003 and 007 must be dropped: the set request and the later handshake
    // both use 10.78.3.7.
    const CommandResult set = Cli({"set-net", "10.78.0.5", "--type", "0x0005", "--new-ip",
                                   "10.78.003.007", "--gateway", "10.78.3.254"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "Set hardware parameters OK\n");

    // Handshake, query and set, all at the old address.
    const std::vector<SimRequest> requests = sim.WaitForRequests(3, std::chrono::seconds(1));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].payload, "00");
    // The query comes before the set because the family the card reports is compared with --type
    // first.
    EXPECT_EQ(requests[1].payload, "01");
    // 10.78.3.7, port 5005, mask 255.255.255.0, gateway 10.78.3.254, card address 1,
    // baud flag 1.
    EXPECT_EQ(requests[2].payload, "030a4e03078d13ffffff000a4e03fe010001");
    for (const SimRequest& request : requests) {
        EXPECT_EQ(request.card, "10.78.0.5");
    }

    EXPECT_EQ(Cli({"handshake", "10.78.3.7"}).exitCode, 0);
    // Exit 4 here shows that the card moved, rather than answering at both addresses.
    EXPECT_EQ(Cli({"handshake", "10.78.0.5"}).exitCode, 4);
    const CommandResult found = Cli({"find", "--json"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    // Unreadable JSON becomes an empty list, so it fails the size check below with the output
    // shown.
    const std::vector<JsonRow> cards = JsonRows(found.out).value_or(std::vector<JsonRow>{});
    ASSERT_EQ(cards.size(), 1u) << found.out;
    EXPECT_EQ(cards[0].at("ip"), "\"10.78.3.7\"");
    EXPECT_EQ(cards[0].at("mac"), "\"\"");
    EXPECT_EQ(cards[0].at("port"), "5005");
    // The card started with address 9 and baud 0. Values of 1 and 57600 show that set-net
    // overwrites both, though no option named them.
    EXPECT_EQ(cards[0].at("cardAddress"), "1");
    EXPECT_EQ(cards[0].at("baud"), "57600");
}

// The type code find reports is the one set-net takes, whatever the language: the
// card's family is checked against it before anything is set.
TEST_F(SetNetTest, FindReportsTheCodeSetNetTakesInEveryLanguage) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.5,type=0x0140", "--card", "10.78.0.6,type=0x0005"}));
    std::vector<JsonRow> english;
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        const CommandResult found =
            RunCli({"--local-ip", "10.77.0.1", "--lang", language, "find", "--json"});
        ASSERT_EQ(found.exitCode, 0) << found.err;
        std::vector<JsonRow> cards = JsonRows(found.out).value_or(std::vector<JsonRow>{});
        ASSERT_EQ(cards.size(), 2u) << found.out;
        EXPECT_EQ(cards[0].at("type"), std::to_string(0x0140));
        EXPECT_EQ(cards[1].at("type"), std::to_string(0x0005));
        for (JsonRow& card : cards) {
            EXPECT_EQ(card["description"].front(), '"');
            // The description may differ by language, so it is only checked to be a JSON string
            // and then removed. What remains must match exactly.
            card.erase("description");
        }
        // The first language's rows become the reference for the second, and later supply the
        // arguments for set-net.
        if (english.empty()) {
            english = cards;
        } else {
            EXPECT_EQ(cards, english);
        }
    }
    // Pins the row order that the row indexes below rely on.
    EXPECT_EQ(english[0].at("ip"), "\"10.78.0.5\"");

    // Each language moves one card with the code find gave for it.
    const struct {
        const char* language;
        std::size_t row;
        const char* newIp;
    } moves[] = {{"en", 0, "10.78.1.5"}, {"zh", 1, "10.78.1.6"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.language);
        const JsonRow& card = english[move.row];
        // The type is passed as find printed it, in decimal: 320 for 0x0140 on row 0 and 5 on row
        // 1. The address is a quoted JSON string and goes through JsonString first.
        const CommandResult set =
            RunCli({"--local-ip", "10.77.0.1", "--lang", move.language, "set-net",
                    JsonString(card.at("ip")), "--type", card.at("type"), "--new-ip", move.newIp});
        EXPECT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(Cli({"handshake", move.newIp}).exitCode, 0);
    }
    // The log covers both moves, so one set command per language makes two.
    EXPECT_EQ(RequestsOf(3, 2).size(), 2u);
}

TEST_F(SetNetTest, DefaultsKeepTheAddressWithMaskAndGateway) {
    ASSERT_TRUE(StartCards({"--card", "10.78.4.20,mask=255.255.0.0,gateway=10.78.0.1"}));
    const CommandResult set = Cli({"set-net", "10.78.4.20", "--type", "5"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const std::vector<SimRequest> sets = RequestsOf(3, 1);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].payload, "030a4e04148d13ffffff000a4e0401010001");
}

// The card answers at the address but reports another family: nothing is set.
TEST_F(SetNetTest, FamilyMismatchSendsNoSetCommand) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.5,type=0x140"}));
    const CommandResult set =
        Cli({"set-net", "10.78.0.5", "--type", "0x0005", "--new-ip", "10.78.0.6"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(set.err, "Set hardware parameters Error\n");
    // The query must be in the log, which shows that the run stopped at the family comparison and
    // not earlier.
    EXPECT_EQ(RequestsOf(1, 1).size(), 1u);
    EXPECT_TRUE(RequestsOf(3).empty());
    // The card still answers at its old address, so the refused change had no effect.
    EXPECT_EQ(Cli({"handshake", "10.78.0.5"}).exitCode, 0);
}

TEST_F(SetNetTest, SilentCardGivesConnectionFailure) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.5,mode=silent"}));
    const CommandResult set = Cli({"set-net", "10.78.0.5", "--type", "5"});
    EXPECT_EQ(set.exitCode, 4);
    EXPECT_EQ(set.err, "Connection control card failed: no reply within the attempts\n");
    // All three handshake attempts are used up, and the query is not tried after them.
    EXPECT_EQ(RequestsOf(0, 3).size(), 3u);
    EXPECT_TRUE(RequestsOf(1).empty());
}

struct TextCase {
    std::vector<std::string> options;
    const char* message;
};

// Only the first failing check is reported, and nothing goes to the card.
TEST_F(SetNetTest, AddressTextsAreCheckedInOrderBeforeAnythingIsSent) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.5"}));
    // The second case has two bad texts, and the address error wins over the mask error. The first
    // shows that an empty --new-ip is an error and does not count as left out.
    const TextCase cases[] = {
        {{"--new-ip", ""}, "IP address error"},
        {{"--new-ip", "10.78.0.256", "--mask", "x"}, "IP address error"},
        {{"--mask", "255.255.255.256"}, "Subnet mask error"},
        {{"--gateway", ".1"}, "Default gateway error"},
    };
    for (const TextCase& c : cases) {
        std::vector<std::string> arguments = {"set-net", "10.78.0.5", "--type", "5"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CommandResult set = Cli(arguments);
        // A bad option text gives exit 1, unlike a bad card address, which is a usage error with
        // exit 2.
        EXPECT_EQ(set.exitCode, 1) << c.message;
        EXPECT_EQ(set.err, std::string(c.message) + "\n");
    }
    // Waits out the full 200 ms when nothing arrives, so a late request would still be caught.
    EXPECT_TRUE(sim.WaitForRequests(1, std::chrono::milliseconds(200)).empty());
}

TEST_F(SetNetTest, UsageErrorsExit2) {
    // 0x10000 is one more than 16 bits can hold. No card is started, so exit 2 has to come without
    // any reply.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"set-net", "10.78.0.5"},
                                               {"set-net", "10.78.0.5", "--type", "0x10000"},
                                               {"set-net", "10.78.0.5", "--type", "five"},
                                               {"set-net", "10.78.0.5", "--type"},
                                               {"set-net", "card", "--type", "5"},
                                               {"set-net", "--type", "5"}}) {
        const CommandResult result = Cli(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    }
}

}  // namespace
