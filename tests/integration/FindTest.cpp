#include <arpa/inet.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/FileDescriptor.h"
#include "discovery/MacAddress.h"
#include "tests/integration/LanTest.h"
#include "tests/support/JsonText.h"

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

namespace {

class FindTest : public LanTest {};

// The values of key in the rows of find --json, in order, as JSON text.
std::vector<std::string> JsonValues(const std::string& json, const std::string& key) {
    std::vector<std::string> values;
    for (const JsonRow& row : JsonRows(json).value_or(std::vector<JsonRow>{})) {
        values.push_back(row.at(key));
    }
    return values;
}

TEST_F(FindTest, ListsCardsInAnswerOrderWithTheirCells) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.3", "--card", "10.78.0.1,type=0x140,addr=7,baud=0",
                            "--card", "10.78.2.9,type=0x0004"}));

    const CommandResult table = Cli({"find"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(lines.size(), 4u) << table.out;
    EXPECT_EQ(lines[0].rfind("Index  IP address  MAC  Port  Type", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Card address  Baud"), std::string::npos) << lines[0];
    // Columns line up: every row has its IP address where the title has it.
    const std::size_t ipColumn = lines[0].find("IP address");
    EXPECT_EQ(lines[1].find("10.78.0.3"), ipColumn);
    EXPECT_EQ(lines[2].find("10.78.0.1"), ipColumn);
    EXPECT_EQ(lines[3].find("10.78.2.9"), ipColumn);
    EXPECT_EQ(lines[1].rfind("0 ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("2 ", 0), 0u);

    const CommandResult json = Cli({"find", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(JsonValues(json.out, "index"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(JsonValues(json.out, "ip"),
              (std::vector<std::string>{"\"10.78.0.3\"", "\"10.78.0.1\"", "\"10.78.2.9\""}));
    EXPECT_EQ(JsonValues(json.out, "port"), (std::vector<std::string>{"5005", "5005", "5005"}));
    EXPECT_EQ(JsonValues(json.out, "type"), (std::vector<std::string>{"5", "320", "4"}));
    EXPECT_EQ(JsonValues(json.out, "description"),
              (std::vector<std::string>{"\"LM2100-1 Serial+Network\"", "\"LM3200-1 \"",
                                        "\"LM2100-1 +Network\""}));
    EXPECT_EQ(JsonValues(json.out, "cardAddress"), (std::vector<std::string>{"1", "7", "1"}));
    EXPECT_EQ(JsonValues(json.out, "baud"), (std::vector<std::string>{"57600", "9600", "57600"}));

    // Each find broadcast the query once, and every card received it.
    const std::vector<SimRequest> queries = RequestsOf(1, 6);
    ASSERT_EQ(queries.size(), 6u);
    for (const SimRequest& query : queries) {
        EXPECT_TRUE(query.broadcast);
        EXPECT_EQ(query.payload, "01");
    }
}

TEST_F(FindTest, ListsTwoThousandCards) {
    ASSERT_TRUE(StartCards({"--range", "10.78.0.1", "2000"}));

    const CommandResult result = Cli({"find", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> ips = JsonValues(result.out, "ip");
    ASSERT_EQ(ips.size(), 2000u);
    EXPECT_EQ(std::set<std::string>(ips.begin(), ips.end()).size(), 2000u);
    EXPECT_EQ(ips.front(), "\"10.78.0.1\"");
    EXPECT_EQ(ips.back(), "\"10.78.7.208\"");
}

// A card outside the PC's subnet can only answer by broadcast; it is listed between
// the others in the order of the answers.
TEST_F(FindTest, ListsACardThatAnswersByBroadcast) {
    ASSERT_TRUE(StartCards(
        {"--card", "10.78.0.1", "--card", "10.78.0.2,replyto=10.77.0.255", "--card", "10.78.0.3"}));
    const CommandResult result = Cli({"find", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(JsonValues(result.out, "ip"),
              (std::vector<std::string>{"\"10.78.0.1\"", "\"10.78.0.2\"", "\"10.78.0.3\""}));
}

// find --add puts every found card that is not listed yet on the card list; a listed
// address written with a leading zero is the same address.
TEST_F(FindTest, AddPutsTheNewCardsOnTheCardList) {
    ASSERT_TRUE(StartCards(
        {"--card", "10.78.0.1,type=0x140", "--card", "10.78.0.2", "--card", "10.78.0.3"}));
    char directory[] = "/tmp/lumo-find-add-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string config = std::string(directory) + "/Set.ini";
    ASSERT_EQ(Cli({"--config", config, "cards", "add", "10.78.0.02"}).exitCode, 0);

    const CommandResult added = Cli({"--config", config, "find", "--add"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::vector<std::string> lines = Lines(added.out);
    ASSERT_EQ(lines.size(), 6u) << added.out;
    EXPECT_EQ(lines[4], "added to the card list: 10.78.0.1 LM3200");
    EXPECT_EQ(lines[5], "added to the card list: 10.78.0.3 LM2100");

    const CommandResult listed = Cli({"--config", config, "cards", "list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::vector<std::string> cards = Lines(listed.out);
    ASSERT_EQ(cards.size(), 4u) << listed.out;
    EXPECT_NE(cards[2].find("LM3200"), std::string::npos) << cards[2];
    EXPECT_NE(cards[2].find("10.78.0.1"), std::string::npos) << cards[2];
    EXPECT_NE(cards[2].find("5005"), std::string::npos) << cards[2];

    const CommandResult again = Cli({"--config", config, "find", "--json", "--add"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(JsonValues(again.out, "added"),
              (std::vector<std::string>{"false", "false", "false"}));

    // A settings file named but not there is made, and find says so.
    std::filesystem::remove(config);
    const CommandResult created = Cli({"--config", config, "find", "--add"});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "created the settings file " + config + "\n");
    EXPECT_EQ(Lines(Cli({"--config", config, "cards", "list"}).out).size(), 4u);
    std::filesystem::remove_all(directory);
}

// A card list that cannot be written is named with the system's reason.
TEST_F(FindTest, AddThatCannotWriteSaysWhy) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1"}));
    char directory[] = "/tmp/lumo-find-add-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string plain = std::string(directory) + "/plain";
    std::ofstream(plain) << "\n";
    const CommandResult added = Cli({"--config", plain + "/Set.ini", "find", "--add"});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_EQ(added.err, "lumochron-cli: cannot write " + plain + "/Set.ini: Not a directory\n");
    std::filesystem::remove_all(directory);
}

// A LAN where no card answers properly gives the message and exit code 3; an answer
// that could not be read is named.
TEST_F(FindTest, NoCardGivesMessageAndExit3) {
    const std::string refused =
        "An answer from 10.78.0.1 could not be read; the search stopped there and the cards "
        "found until then are listed.\n";
    for (const char* mode : {"silent", "badcrc", "refuse"}) {
        SCOPED_TRACE(mode);
        sim.Stop();
        ASSERT_TRUE(StartCards({"--card", std::string("10.78.0.1,mode=") + mode}));
        const CommandResult result = Cli({"find"});
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.err, "No control card found\n" +
                                  (std::string(mode) == "refuse" ? refused : std::string()));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(RequestsOf(1, 1).size(), 1u);
    }
}

// A bad answer ends the search; the cards that answered before it are listed, and one
// line on standard error names its sender.
TEST_F(FindTest, ABadAnswerKeepsTheCardsBeforeIt) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1", "--card", "10.78.0.2", "--card",
                            "10.78.0.3,mode=refuse", "--card", "10.78.0.4"}));
    const CommandResult result = Cli({"find"});
    EXPECT_EQ(result.exitCode, 0);
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_NE(lines[2].find("10.78.0.2"), std::string::npos) << lines[2];
    EXPECT_EQ(result.err,
              "An answer from 10.78.0.3 could not be read; the search stopped there and the "
              "cards found until then are listed.\n");
}

// While a search holds port 5005 (here a socket of the test's), a broadcast
// correction cannot leave, and says so instead of reporting success.
TEST_F(FindTest, CorrectBroadcastWhileASearchHoldsThePortExits1) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1"}));
    const FileDescriptor search(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(5005);
    ASSERT_EQ(bind(search.Get(), reinterpret_cast<sockaddr*>(&local), sizeof local), 0);

    const CommandResult result = Cli({"correct", "broadcast", "--no-align"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "lumochron-cli: the broadcast could not be sent: UDP port 5005 is in use or no "
              "adapter can broadcast\n");
    EXPECT_TRUE(RequestsOf(7).empty());
}

TEST_F(FindTest, UsageErrorsExit2) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"find", "10.78.0.1"}, {"find", "--all"}}) {
        const CommandResult result = Cli(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    }
}

// The kernel has resolved the link address of the cards' side by the time the
// answers are in; an address nobody asked for has no entry.
TEST_F(FindTest, MacOfResolvedNeighbourAndNothingForOthers) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1"}));
    ASSERT_EQ(Cli({"find"}).exitCode, 0);

    const CommandResult peer = RunCommand(
        {"ip", "netns", "exec", std::getenv("LUMO_CARDS_NS"), "cat", "/sys/class/net/lan0/address"},
        std::chrono::seconds(10));
    ASSERT_EQ(peer.exitCode, 0);
    std::string expected = peer.out.substr(0, 17);
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](char c) { return c == ':' ? '-' : static_cast<char>(std::toupper(c)); });

    EXPECT_EQ(GetMacByIp(inet_addr("10.77.0.2")), expected);
    EXPECT_EQ(GetMacByIp(inet_addr("10.77.0.99")), "");
}

}  // namespace
