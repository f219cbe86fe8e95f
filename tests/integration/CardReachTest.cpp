// What correct ip --verbose and run tell of each card's reach, against simulated cards.
#include <cstdlib>
#include <ctime>
#include <regex>

#include "tests/cardlist/TempDir.h"
#include "tests/integration/LanTest.h"

namespace {

using namespace std::chrono_literals;

class CardReachTest : public LanTest {
protected:
    // run's state file and lock go to the test's directory.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1); }

    // A settings file with these card addresses and the [INIT] keys given.
    std::string Settings(const std::vector<std::string>& addresses, const std::string& init = "") {
        std::string text = "[INIT]\nnCount=" + std::to_string(addresses.size()) + "\n" + init;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            text += "[Screen" + std::to_string(i + 1) + "]\nIpAddress=" + addresses[i] + "\n";
        }
        WriteBytes(dir.File("Set.ini"), text);
        return dir.File("Set.ini");
    }

    TempDir dir;
};

std::string LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

// The position of the first line of text that matches pattern, from line from on;
// lines.size() when none does.
std::size_t FindLine(const std::vector<std::string>& lines, const std::string& pattern,
                     std::size_t from = 0) {
    const std::regex expression(pattern);
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (std::regex_search(lines[i], expression)) {
            return i;
        }
    }
    return lines.size();
}

constexpr const char* kTime = R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d))";

// After the results and the counts, one line per card in list order: its address,
// when it last took the time, when it last failed, its last eight passes.
TEST_F(CardReachTest, CorrectIpVerboseShowsEachCardsReach) {
    ASSERT_TRUE(StartCards({"--card", "10.78.1.1,mode=silent", "--card", "10.78.0.1"}));
    const std::string settings = Settings({"10.78.1.1", "10.78.0.1"});
    const std::string before = LocalNow();
    const CommandResult result = Cli({"--config", settings, "correct", "ip", "--verbose"});
    const std::string after = LocalNow();
    EXPECT_EQ(result.exitCode, 5) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out;
    EXPECT_EQ(lines[2], "2 cards: 1 succeeded, 1 failed");
    EXPECT_TRUE(
        std::regex_match(lines[3], std::regex("IP address +Last success +Last failure +Last eight "
                                              "passes")))
        << lines[3];
    std::smatch silent;
    ASSERT_TRUE(std::regex_match(
        lines[4], silent,
        std::regex(std::string(R"(10\.78\.1\.1 +never +)") + kTime + R"( +\.\.\.\.\.\.\.-)")))
        << lines[4];
    std::smatch answering;
    ASSERT_TRUE(std::regex_match(
        lines[5], answering,
        std::regex(std::string(R"(10\.78\.0\.1 +)") + kTime + R"( +never +\.\.\.\.\.\.\.\+)")))
        << lines[5];
    for (const std::string& time : {silent[1].str(), answering[1].str()}) {
        EXPECT_LE(before, time);
        EXPECT_LE(time, after);
    }

    const CommandResult plain = Cli({"--config", settings, "correct", "ip"});
    EXPECT_EQ(Lines(plain.out).size(), 3u) << plain.out;
}

// With --verbose a failed card's line says why it failed; without, only that it did.
TEST_F(CardReachTest, CorrectIpVerboseSaysWhyEachCardFailed) {
    struct ReasonCase {
        const char* mode;
        const char* verbose;
    };
    const ReasonCase cases[] = {
        {"silent", "10.78.1.1 failed: no reply within the attempts"},
        {"badcrc",
         "10.78.1.1 failed: the reply failed its CRC check (datagrams passed over, not the "
         "card's reply: 3)"},
        {"refuse", "10.78.1.1 failed: the card refused the request"},
    };
    const std::string settings = Settings({"10.78.1.1"});
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.mode);
        sim.Stop();
        ASSERT_TRUE(StartCards({"--card", std::string("10.78.1.1,mode=") + c.mode}));
        const CommandResult verbose = Cli({"--config", settings, "correct", "ip", "--verbose"});
        EXPECT_EQ(verbose.exitCode, 5) << verbose.err;
        ASSERT_FALSE(Lines(verbose.out).empty());
        EXPECT_EQ(Lines(verbose.out)[0], c.verbose);
        const CommandResult plain = Cli({"--config", settings, "correct", "ip"});
        ASSERT_FALSE(Lines(plain.out).empty());
        EXPECT_EQ(Lines(plain.out)[0], "10.78.1.1 failed");
    }
}

// Two passes, ten seconds apart: the first logs every card, the second only the card
// that failed and now answers; each pass's lines come before its counts.
TEST_F(CardReachTest, RunLogsEachCardWhoseResultChanged) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1", "--card", "10.78.2.1,mode=drop:3"}));
    const std::string settings =
        Settings({"10.78.0.1", "10.78.2.1"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    const CommandResult result =
        RunCommand({"timeout", "--preserve-status", "-s", "TERM", "24", CliProgram(), "--lang",
                    "en", "--config", settings, "run"},
                   40s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    const std::string stamp = std::string("^") + kTime + " ";

    const std::size_t answering =
        FindLine(lines, stamp + R"(10\.78\.0\.1 succeeded, last eight passes \.{7}\+$)");
    const std::size_t failed =
        FindLine(lines, stamp + R"(10\.78\.2\.1 failed: no reply within the attempts, )"
                                R"(last eight passes \.{7}-$)");
    const std::size_t firstCounts = FindLine(lines, "1 succeeded, 1 failed$");
    const std::size_t recovered =
        FindLine(lines, stamp + R"(10\.78\.2\.1 succeeded, last eight passes \.{6}-\+$)");
    const std::size_t secondCounts = FindLine(lines, "2 succeeded, 0 failed$");
    ASSERT_LT(secondCounts, lines.size()) << result.out;
    EXPECT_LT(answering, firstCounts) << result.out;
    EXPECT_LT(failed, firstCounts) << result.out;
    EXPECT_LT(firstCounts, recovered) << result.out;
    EXPECT_LT(recovered, secondCounts) << result.out;
    // The card that answered both times is logged once.
    EXPECT_EQ(FindLine(lines, R"(10\.78\.0\.1 )", answering + 1), lines.size()) << result.out;
}

// What is left of a line once the words that stay as they are in every language are
// taken out: the time stamp, file paths, the program's name, option names, model
// names and the abbreviations the string table's Chinese uses.
std::string LanguageNeutralRemoved(const std::string& line) {
    static const std::regex kept(
        std::string("^") + kTime +
        "|[\\w.-]*/[\\w./-]+|lumochron-cli:|--[a-z-]+|\\b(IP|CRC|UTC|LM\\d+)"
        "\\b");
    return std::regex_replace(line, kept, "");
}

// With --lang zh the lines of correct ip, of run's journal and of an import with bad
// lines hold no English word.
TEST_F(CardReachTest, ChineseOutputHoldsNoEnglish) {
    ASSERT_TRUE(StartCards({"--card", "10.78.1.1,mode=silent", "--card", "10.78.0.1"}));
    const std::string settings =
        Settings({"10.78.1.1", "10.78.0.1"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    WriteBytes(dir.File("cards.csv"), "ip,model,port\n10.78.0.2,LM9999,5005\n10.78.0.1,21,5005\n");
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::size_t leastLines;
    };
    const Case cases[] = {
        {"correct ip",
         {CliProgram(), "--local-ip", "10.77.0.1", "--lang", "zh", "--config", settings, "correct",
          "ip", "--verbose"},
         6},
        {"run",
         {"timeout", "--preserve-status", "-s", "TERM", "13", CliProgram(), "--local-ip",
          "10.77.0.1", "--lang", "zh", "--config", settings, "run"},
         4},
        {"cards import",
         {CliProgram(), "--lang", "zh", "--config", settings, "cards", "import",
          dir.File("cards.csv")},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = RunCommand(c.command, 30s);
        const std::vector<std::string> lines = Lines(result.out + result.err);
        EXPECT_GE(lines.size(), c.leastLines) << result.out << result.err;
        for (const std::string& line : lines) {
            EXPECT_FALSE(std::regex_search(LanguageNeutralRemoved(line), std::regex("[A-Za-z]")))
                << line;
        }
    }
}

}  // namespace
