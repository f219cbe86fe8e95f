
#include "tests/cardlist/TempDir.h"
#include "tests/integration/LanTest.h"
#include "tests/support/JsonText.h"

namespace {

using namespace std::chrono_literals;

class HostileTest : public LanTest {
protected:
    // A sound card on each side of the hostile one, which answers the broadcast
    // between them.
    void StartAround(const std::string& mode) {
        sim.Stop();
        ASSERT_TRUE(StartCards(
            {"--card", "10.78.0.1", "--card", "10.78.0.2,mode=" + mode, "--card", "10.78.0.3"}));
    }

    // The command's result and how long it took.
    std::pair<CommandResult, std::chrono::milliseconds> Timed(std::vector<std::string> arguments) {
        const auto start = std::chrono::steady_clock::now();
        CommandResult result = Cli(std::move(arguments));
        return {result, std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)};
    }
};

constexpr const char* kAnswerLimitNote = "The search stopped at 65536 answers";
constexpr const char* kTimeLimitNote = "The search stopped after 10 seconds";

struct HostileCase {
    const char* mode;
    int handshakeExit;
};

// A bad answer ends the search: the cards read before it are listed. A flood is cut
// by the search's bounds, which find names, and is a clash. Every run ends within its time bound:
// find's ten seconds (and the MAC look-ups and output of its rows), the handshake's
// three half-second attempts.
TEST_F(HostileTest, FindAndHandshakeEndInTimeWithTheRightExitCode) {
    const HostileCase cases[] = {
        {"truncated", 4}, {"len-ffff", 4}, {"badcrc", 4}, {"64k", 4}, {"only-ac", 4}, {"flood", 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const bool flood = std::string(c.mode) == "flood";

        StartAround(c.mode);
        const auto [table, tableTook] = Timed({"find"});
        // A flood is many answers from one address to one query: a clash, as two cards
        // at one address would give.
        const int findExit = flood ? 10 : 0;
        EXPECT_EQ(table.exitCode, findExit) << table.err;
        EXPECT_LT(tableTook, flood ? 15s : 3s);
        const std::vector<std::string> lines = Lines(table.out);
        if (flood) {
            EXPECT_TRUE(table.err.find(kAnswerLimitNote) == 0 ||
                        table.err.find(kTimeLimitNote) == 0)
                << table.err;
        } else {
            ASSERT_EQ(lines.size(), 2u) << table.out;
            EXPECT_NE(lines[1].find("10.78.0.1"), std::string::npos) << lines[1];
            EXPECT_EQ(table.err, "");
        }

        StartAround(c.mode);
        const auto [json, jsonTook] = Timed({"find", "--json"});
        EXPECT_EQ(json.exitCode, findExit) << json.err;
        EXPECT_LT(jsonTook, flood ? 15s : 3s);
        const std::optional<std::vector<JsonRow>> found = JsonRows(json.out);
        ASSERT_TRUE(found) << json.out.substr(0, 200);
        const std::vector<JsonRow>& rows = *found;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].at("ip"), "\"10.78.0.1\"");
        if (flood) {
            const bool answerLimit = json.err.find(kAnswerLimitNote) == 0;
            EXPECT_TRUE(answerLimit || json.err.find(kTimeLimitNote) == 0) << json.err;
            EXPECT_EQ(rows.size() == 65536, answerLimit) << rows.size();
            EXPECT_LE(rows.size(), 65536u);
        } else {
            EXPECT_EQ(rows.size(), 1u) << json.out;
        }

        StartAround(c.mode);
        const auto [handshake, handshakeTook] = Timed({"handshake", "10.78.0.2"});
        EXPECT_EQ(handshake.exitCode, c.handshakeExit) << handshake.err;
        EXPECT_LT(handshakeTook, 3s);
        const std::size_t attempts = c.handshakeExit == 0 ? 1 : 3;
        EXPECT_EQ(RequestsOf(0, attempts).size(), attempts);
    }
}

// A card counts as set only by a sound reply from its own address and port. What
// another host sends to a worker's port, or junk a card sends before its reply, is
// passed over within the attempt's 500 ms and counted in --verbose; a card that
// answers by broadcast from its own address is set. Junk that never stops ends the
// attempt at its 500 ms all the same.
TEST_F(HostileTest, CorrectIpTakesOnlyEachCardsOwnReply) {
    sim.Stop();
    ASSERT_TRUE(
        StartCards({"--card", "10.78.0.1", "--card", "10.78.0.2,replyfrom=10.78.0.9", "--card",
                    "10.78.0.3,replyport=5006", "--card", "10.78.0.4,replyto=10.77.0.255", "--card",
                    "10.78.0.5,mode=junk-first", "--card", "10.78.0.6,mode=junk-flood"}));
    TempDir dir;
    std::string text = "[INIT]\nnCount=6\n";
    for (int i = 1; i <= 6; ++i) {
        text += "[Screen" + std::to_string(i) + "]\nIpAddress=10.78.0." + std::to_string(i) + "\n";
    }
    WriteBytes(dir.File("Set.ini"), text);

    const auto [result, took] =
        Timed({"--config", dir.File("Set.ini"), "correct", "ip", "--verbose"});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_LT(took, 4s);
    std::vector<std::string> lines = Lines(result.out);
    ASSERT_GE(lines.size(), 7u) << result.out;
    lines.resize(6);
    std::sort(lines.begin(), lines.end());
    const std::string passedOver = " (datagrams passed over, not the card's reply: ";
    EXPECT_EQ(lines[0], "10.78.0.1 succeeded");
    EXPECT_EQ(lines[1], "10.78.0.2 failed: no reply within the attempts" + passedOver + "3)");
    EXPECT_EQ(lines[2], "10.78.0.3 failed: no reply within the attempts" + passedOver + "3)");
    EXPECT_EQ(lines[3], "10.78.0.4 succeeded");
    EXPECT_EQ(lines[4], "10.78.0.5 succeeded" + passedOver + "1)");
    EXPECT_TRUE(
        lines[5].starts_with("10.78.0.6 failed: the reply failed its CRC check" + passedOver))
        << lines[5];
    EXPECT_EQ(Lines(result.out)[6], "6 cards: 3 succeeded, 3 failed");

    // One body for each card that was set, three for each that was not.
    const std::vector<SimRequest> requests = RequestsOf(7, 12);
    for (const auto& [card, sent] : std::vector<std::pair<std::string, long>>{{"10.78.0.1", 1},
                                                                              {"10.78.0.2", 3},
                                                                              {"10.78.0.3", 3},
                                                                              {"10.78.0.4", 1},
                                                                              {"10.78.0.5", 1},
                                                                              {"10.78.0.6", 3}}) {
        const std::string& address = card;
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [&address](const SimRequest& r) { return r.card == address; }),
                  sent)
            << card;
    }
}

// A card that only ever answers with the bad replies is no card: none is found.
TEST_F(HostileTest, OnlyHostileCardsMeanNoCardFound) {
    for (const char* mode : {"truncated", "len-ffff", "64k", "only-ac"}) {
        SCOPED_TRACE(mode);
        sim.Stop();
        ASSERT_TRUE(StartCards({"--card", std::string("10.78.0.2,mode=") + mode}));
        const CommandResult result = Cli({"find"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.err, "No control card found\n");
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
