/*
 * Runs lumochron-cli against simulated cards and checks what find, run and status report about
 * address ranges, two cards at one address and an inventory over time. Each test starts its own
 * set of cards first, then calls the CLI and compares exit code, output and, where the traffic
 * matters, the requests the simulator logged. A test that needs Set.ini writes it before the first
 * call that reads it. The inventory test also swaps the cards while the CLI runs in a second
 * thread, so its steps hang on real seconds.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/cardlist/TempDir.h"
#include "tests/integration/LanTest.h"
#include "tests/support/JsonText.h"

namespace {

// Cards behind the router 10.77.0.2 that no broadcast reaches: only a query to their
// address finds them.
class RangeFindTest : public LanTest {
protected:
    // The value of key in each row of find --json, by the row's ip.
    static std::map<std::string, std::string> ByIp(const std::string& json, const char* key) {
        // Keys and values stay raw JSON text, which is why the expectations carry quotes and
        // brackets. Rows with the same ip collapse into the last one, so a test about clashes
        // can't use this map.
        std::map<std::string, std::string> values;
        // If JsonRows gives no value, the map is empty and the caller's comparison fails instead
        // of this function.
        for (const JsonRow& row : JsonRows(json).value_or(std::vector<JsonRow>{})) {
            values[row.at("ip")] = row.at(key);
        }
        return values;
    }

    // Must stay above settings, whose initializer calls dir.File: members are initialized in the
    // order they are declared.
    TempDir dir;
    std::string settings = dir.File("Set.ini");
};

// A /22 with 100 cards in it and the rest silent: every card found, each asked once,
// beside the card the broadcast reaches.
TEST_F(RangeFindTest, FindsTheCardsOfARoutedNetworkBesideTheBroadcast) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1", "--range", "10.78.4.1", "100,broadcast=no"}));

    // A search without a range comes first, to show that the broadcast alone finds none of the
    // 100.
    const CommandResult broadcast = Cli({"--config", settings, "find", "--json"});
    ASSERT_EQ(broadcast.exitCode, 0) << broadcast.err;
    EXPECT_EQ(ByIp(broadcast.out, "foundBy"),
              (std::map<std::string, std::string>{{"\"10.78.0.1\"", "[\"broadcast\"]"}}));

    // The time is recorded and printed but held to no bound, so a slow machine does not fail the
    // test.
    const auto start = std::chrono::steady_clock::now();
    const CommandResult ranged =
        Cli({"--config", settings, "find", "--json", "--range", "10.78.4.0/22"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("slash22_seconds", std::to_string(seconds));
    std::printf("find --range of a /22 with 100 cards: %.2f s\n", seconds);
    ASSERT_EQ(ranged.exitCode, 0) << ranged.err;
    EXPECT_EQ(ranged.err, "");  // no progress where standard error is no terminal
    const std::map<std::string, std::string> foundBy = ByIp(ranged.out, "foundBy");
    // 100 cards of the range and the one of the broadcast. It is an ASSERT because at() below
    // throws on a missing key.
    ASSERT_EQ(foundBy.size(), 101u) << ranged.out;
    EXPECT_EQ(foundBy.at("\"10.78.0.1\""), "[\"broadcast\"]");
    EXPECT_EQ(foundBy.at("\"10.78.4.1\""), "[\"range\"]");
    EXPECT_EQ(foundBy.at("\"10.78.4.100\""), "[\"range\"]");

    // Each routed card had one unicast query: it answered the first.
    std::map<std::string, int> queries;
    for (const SimRequest& request : RequestsOf(1)) {
        if (!request.broadcast) {
            ++queries[request.card];
        }
    }
    EXPECT_EQ(queries.size(), 100u);
    for (const auto& [card, count] : queries) {
        EXPECT_EQ(count, 1) << card;
    }

    const CommandResult table =
        Cli({"--config", settings, "find", "--range", "10.78.4.1-10.78.4.2", "--no-broadcast"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    // The heading and one row for each of the two addresses.
    ASSERT_EQ(lines.size(), 3u) << table.out;
    // Compares the end of the line, so the column has to be the last one with no blanks after it.
    // A line shorter than 8 characters would make substr throw.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 8), "Found by") << lines[0];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), "range") << lines[1];
}

// A card that misses its first query is found by the one retry; ranges may also come
// from Set.ini, and the search of them alone finds no broadcast card.
TEST_F(RangeFindTest, ASilentAddressIsAskedOnceMoreAndSetIniNamesRanges) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1", "--card", "10.78.9.7,broadcast=no,mode=drop:1",
                            "--card", "10.78.9.8,broadcast=no"}));
    // Both notations in one list, a single address as FIRST-LAST and as /32, with a blank after
    // the comma and CRLF line ends. These ranges also satisfy --no-broadcast, which is refused
    // when there is no range at all.
    WriteBytes(settings,
               "[INIT]\r\nnCount=0\r\n[Find]\r\nRanges=10.78.9.7-10.78.9.7, 10.78.9.8/32\r\n");
    const CommandResult found = Cli({"--config", settings, "find", "--json", "--no-broadcast"});
    ASSERT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(ByIp(found.out, "foundBy"),
              (std::map<std::string, std::string>{{"\"10.78.9.7\"", "[\"range\"]"},
                                                  {"\"10.78.9.8\"", "[\"range\"]"}}));
    std::map<std::string, int> queries;
    for (const SimRequest& request : RequestsOf(1, 3)) {
        ++queries[request.card];
    }
    EXPECT_EQ(queries, (std::map<std::string, int>{{"10.78.9.7", 2}, {"10.78.9.8", 1}}));
}

// Two cards at one address answer one query twice: by broadcast and by a range, find
// shows the clash in its table and JSON, says it and exits 10.
TEST_F(RangeFindTest, TwoCardsAtOneAddressAreAClash) {
    // One pair of twins answers the broadcast, the other can only be reached through the range.
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1,twin=yes", "--card", "10.78.0.2", "--card",
                            "10.78.9.9,broadcast=no,twin=yes"}));
    const CommandResult json =
        Cli({"--config", settings, "find", "--json", "--range", "10.78.9.9/32"});
    EXPECT_EQ(json.exitCode, 10) << json.err;
    EXPECT_EQ(json.err, "two cards answer from one address: 10.78.0.1, 10.78.9.9\n");
    std::vector<std::pair<std::string, std::string>> clash;
    for (const JsonRow& row : JsonRows(json.out).value_or(std::vector<JsonRow>{})) {
        clash.emplace_back(row.at("ip"), row.at("clash"));
    }
    // Rows come in address order. The broadcast clash gives two rows, the one in the range a
    // single row that is still marked.
    EXPECT_EQ(clash, (std::vector<std::pair<std::string, std::string>>{{"\"10.78.0.1\"", "true"},
                                                                       {"\"10.78.0.1\"", "true"},
                                                                       {"\"10.78.0.2\"", "false"},
                                                                       {"\"10.78.9.9\"", "true"}}));

    const CommandResult table = Cli({"--config", settings, "find"});
    EXPECT_EQ(table.exitCode, 10);
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 4u) << table.out;
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "Note");
    EXPECT_NE(lines[1].find("clash: two cards answer from this address"), std::string::npos);
    EXPECT_EQ(lines[3].find("clash"), std::string::npos) << lines[3];
}

// run's inventory: a search at its start and one an interval later, between which a
// listed card goes, a missing one comes, an unlisted one behind the router goes and
// another comes. Each change is one journal line; the metrics hold the inventory.
TEST_F(RangeFindTest, RunKeepsAnInventoryOfTheCards) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1", "--card", "10.78.0.3,twin=yes", "--card",
                            "10.78.4.5,broadcast=no"}));
    WriteBytes(settings,
               "[INIT]\nnSel=1\nTimer=10\nCorrectMode=2\nnCount=3\n"
               "[Screen1]\nIpAddress=10.78.0.1\nName=Platform 3 east\n"
               "[Screen2]\nIpAddress=10.78.0.2\n[Screen3]\nIpAddress=10.78.0.3\n"
               "[Find]\nRanges=10.78.4.0/29\nInventoryInterval=10\n");
    const std::string metrics = dir.File("lumochron.prom");
    // A state file and lock of its own: other suites' runs share the file system.
    const std::string runtime = dir.File("runtime");
    std::filesystem::create_directories(runtime);
    // The CLI processes inherit this, so run and status meet in the same directory. It is set
    // before the thread starts and unset after the join, since changing the environment while
    // another thread may read it is a data race.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    CommandResult result;
    // TERM comes after 16 seconds, time for the searches at 0 and 10 seconds but not for a third
    // at 20. With --preserve-status the exit code is that of run itself instead of 124 from
    // timeout. The thread alone writes result until the join.
    std::thread service([&] {
        result = RunCommand(
            {"timeout", "--preserve-status", "-s", "TERM", "16", CliProgram(), "--local-ip",
             "10.77.0.1", "--lang", "en", "--config", settings, "run", "--metrics-file", metrics},
            std::chrono::seconds(40));
    });
    // By now the first search is over and the second still about four seconds away; both status
    // calls and the swap of cards must fit into that gap.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    // status --json shows the inventory of the first search.
    const CommandResult status = Cli({"status", "--json"});
    EXPECT_NE(status.out.find(
                  "{\"address\":\"10.78.0.1\",\"mac\":null,\"name\":\"Platform 3 east\","
                  "\"state\":\"found\"},{\"address\":\"10.78.0.2\",\"mac\":null,\"name\":null,"
                  "\"state\":\"missing\"},{\"address\":\"10.78.0.3\",\"mac\":null,\"name\":null,"
                  "\"state\":\"clash\"},{\"address\":\"10.78.4.5\",\"mac\":null,\"name\":null,"
                  "\"state\":\"unlisted\"}]"),
              std::string::npos)
        << status.out << status.err;
    const CommandResult plain = Cli({"status"});
    EXPECT_NE(
        plain.out.find("1 found, 1 listed and not found, 1 not listed, 1 clashing, 0 replaced\n"
                       "  10.78.0.2: missing\n  10.78.0.3: clash\n  10.78.4.5: unlisted\n"),
        std::string::npos)
        << plain.out;
    sim.Stop();
    // Kept in a variable and asserted only after the join: an ASSERT here would return while the
    // thread is still joinable, and its destructor would end the whole program.
    const bool restarted = StartCards({"--card", "10.78.0.2", "--card", "10.78.0.3,twin=yes",
                                       "--card", "10.78.4.6,broadcast=no"});
    service.join();
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(restarted);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> said;
    for (const std::string& line : Lines(result.out)) {
        // Whatever stands before the word on a journal line is cut off, so only the message is
        // compared.
        if (const std::size_t at = line.find("inventory: "); at != std::string::npos) {
            said.push_back(line.substr(at));
        }
    }
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "inventory: 10.78.0.2 is listed and not found",
                  "inventory: two cards answer from 10.78.0.3",
                  "inventory: 10.78.4.5 is found and not listed",
                  "inventory: 10.78.0.1 (Platform 3 east) is listed and not found",
                  "inventory: 10.78.0.2 is found", "inventory: 10.78.4.6 is found and not listed",
                  "inventory: 10.78.4.5, not listed, is no longer found"}))
        << result.out;
    const std::string text = ReadBytes(metrics);
    // The counts by state are the same after both searches, one each and none replaced. Only the
    // two samples with an ip show that the file holds the second inventory.
    for (const char* sample :
         {"lumochron_inventory_cards{state=\"found\"} 1\n",
          "lumochron_inventory_cards{state=\"missing\"} 1\n",
          "lumochron_inventory_cards{state=\"unlisted\"} 1\n",
          "lumochron_inventory_cards{state=\"clash\"} 1\n",
          "lumochron_inventory_cards{state=\"replaced\"} 0\n",
          "lumochron_inventory_card{ip=\"10.78.0.1\",state=\"missing\"} 1\n",
          "lumochron_inventory_card{ip=\"10.78.4.6\",state=\"unlisted\"} 1\n"}) {
        EXPECT_NE(text.find(sample), std::string::npos) << sample << text;
    }
}

TEST_F(RangeFindTest, RangesBeyondTheLimitAreRefusedBeforeAnythingIsSent) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1"}));
    // A /15 has 131072 addresses, less the first and the last 131070. A /16 gives 65534 in the
    // same way, and three more make 65537, one above the limit, so the sum over all ranges is what
    // counts.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--range", "10.0.0.0/15"},
         "lumochron-cli: the ranges hold 131070 addresses; a search asks at most 65536\n"},
        {{"--range", "10.78.0.0/16", "--range", "10.79.0.1-10.79.0.3"},
         "lumochron-cli: the ranges hold 65537 addresses; a search asks at most 65536\n"},
        {{"--range", "10.78.0.1-"},
         "lumochron-cli: \"10.78.0.1-\" is no address range (A.B.C.D/N or FIRST-LAST)\n"},
        {{"--no-broadcast"}, "lumochron-cli: --no-broadcast needs a --range\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--config", settings, "find"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult refused = Cli(args);
        EXPECT_EQ(refused.exitCode, 2) << c.args[0];
        EXPECT_EQ(refused.err, c.err);
    }
    EXPECT_TRUE(RequestsOf(1).empty());
}

}  // namespace
