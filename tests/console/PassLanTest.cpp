// The IP pass and the correct and run verbs against simulated cards; runs inside
// scripts/with-vlan.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "console/IpPass.h"
#include "tests/integration/SimProcess.h"

namespace {

using namespace std::chrono_literals;

// Each test gets a temporary directory of its own for the settings file and its own simulator
// process, so neither settings nor recorded requests carry over between tests.
class PassLanTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    void StartCards(const std::vector<std::string>& arguments) {
        std::string error;
        ASSERT_TRUE(sim.Start(arguments, error)) << error;
    }

    // A settings file with these card addresses and the [INIT] keys given.
    std::string WriteSettings(const std::vector<std::string>& addresses,
                              const std::string& init = "") {
        // Opening the file empties it, so a second call in a test replaces the earlier card list
        // under the same path. The file is closed on return, before a caller can use the path.
        std::ofstream file(directory / "Set.ini");
        // The extra keys follow nCount directly and so belong to [INIT]. They must end with a line
        // break, or the first [Screen1] header would run on in their last line.
        file << "[INIT]\nnCount=" << addresses.size() << "\n" << init;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            // Sections count from 1: two addresses give nCount=2 with [Screen1] and [Screen2].
            file << "[Screen" << i + 1 << "]\nIpAddress=" << addresses[i] << "\n";
        }
        return (directory / "Set.ini").string();
    }

    std::vector<SimRequest> SetTimeRequestsTo(const std::string& card) const {
        std::vector<SimRequest> requests;
        for (const SimRequest& request : sim.Requests()) {
            // Keeps the requests with command 7 for this one card, so that other traffic does not
            // disturb the counts in the tests.
            if (request.card == card && request.command == 7) {
                requests.push_back(request);
            }
        }
        return requests;
    }

    std::filesystem::path directory = [] {
        // Must be a writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/passlan-XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    SimProcess sim;
};

// Runs one pass over the store with the real sockets; the time it took.
std::chrono::milliseconds RunPass(CardStore& store) {
    IpPass pass(store, [](const std::string&) {}, {});
    // The steady clock cannot be set, so a change of the system time does not distort the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    pass.StartIpPass();
    while (pass.PassUnderWay()) {
        // Results arrive through a queue, and this loop plays the part of the program's main loop:
        // it takes each one and hands it back to the pass, which counts it. Ten seconds are far
        // more than a silent card needs.
        const std::optional<CorrectResult> result = pass.Results().WaitTake(10s);
        if (!result) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is added by hand. The loop is then left, since there is no result to hand on.
            ADD_FAILURE() << "a card was lost";
            break;
        }
        pass.OnCorrectResult(result->card, result->outcome);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST_F(PassLanTest, ThreeAnsweringCardsSucceedWithOneRequestEach) {
    StartCards({"--range", "10.78.0.1", "3"});
    CardStore store(WriteSettings({"10.78.0.1", "10.78.0.2", "10.78.0.3"}));
    ASSERT_FALSE(store.LoadCardList());
    RunPass(store);

    EXPECT_EQ(store.Succeeded().size(), 3u);
    EXPECT_TRUE(store.Failed().empty());
    for (const char* card : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        const auto requests = SetTimeRequestsTo(card);
        // Exactly one request shows that an answer ends the attempts for a card.
        ASSERT_EQ(requests.size(), 1u) << card;
        EXPECT_FALSE(requests[0].broadcast);
        EXPECT_EQ(requests[0].payload.size(), 18u);
    }
}

TEST_F(PassLanTest, SilentCardFailsAfterThreeRequestsOfHalfASecond) {
    StartCards({"--card", "10.78.1.1,mode=silent", "--card", "10.78.0.1"});
    CardStore store(WriteSettings({"10.78.1.1", "10.78.0.1"}));
    ASSERT_FALSE(store.LoadCardList());
    const std::chrono::milliseconds took = RunPass(store);

    ASSERT_EQ(store.Failed().size(), 1u);
    EXPECT_EQ(store.Failed()[0].ipAddress, "10.78.1.1");
    EXPECT_EQ(store.Succeeded().size(), 1u);
    // Three attempts of 500 ms make 1500 ms, less 50 ms of tolerance. The upper bound leaves room
    // for a slow machine.
    EXPECT_GE(took, 1450ms);
    EXPECT_LT(took, 5000ms);
    const auto requests = SetTimeRequestsTo("10.78.1.1");
    ASSERT_EQ(requests.size(), 3u);
    // The first and third request lie two waits apart, about 1 s; 0.95 allows for some jitter.
    EXPECT_GE(requests[2].time - requests[0].time, 0.95);
}

TEST_F(PassLanTest, RefusingCardFailsAfterOneRequest) {
    StartCards({"--card", "10.78.2.1,mode=refuse"});
    CardStore store(WriteSettings({"10.78.2.1"}));
    ASSERT_FALSE(store.LoadCardList());
    RunPass(store);

    EXPECT_EQ(store.Failed().size(), 1u);
    // A refusal is an answer and settles the outcome at once, whereas silence leads to three
    // requests.
    EXPECT_EQ(SetTimeRequestsTo("10.78.2.1").size(), 1u);
}

TEST_F(PassLanTest, CorrectIpPrintsEachResultAndExitsByTheOutcome) {
    StartCards({"--range", "10.78.0.1", "2", "--card", "10.78.1.1,mode=silent"});

    // The whole program runs as its own process here, so the results are read from its output and
    // exit code.
    const CommandResult allOk = RunCli(
        {"--lang", "en", "--config", WriteSettings({"10.78.0.1", "10.78.0.2"}), "correct", "ip"},
        30s);
    EXPECT_EQ(allOk.exitCode, 0) << allOk.err;
    EXPECT_NE(allOk.out.find("10.78.0.1 succeeded\n"), std::string::npos) << allOk.out;
    EXPECT_NE(allOk.out.find("10.78.0.2 succeeded\n"), std::string::npos) << allOk.out;
    EXPECT_NE(allOk.out.find("Status: Correcting－0 Succeed－2 Failed－0\n"), std::string::npos)
        << allOk.out;

    const CommandResult oneFailed = RunCli(
        {"--lang", "en", "--config", WriteSettings({"10.78.0.1", "10.78.1.1"}), "correct", "ip"},
        30s);
    // One failed card is enough for exit code 5, although the other one succeeded.
    EXPECT_EQ(oneFailed.exitCode, 5) << oneFailed.err;
    EXPECT_NE(oneFailed.out.find("10.78.1.1 failed\n"), std::string::npos) << oneFailed.out;
    EXPECT_NE(oneFailed.out.find("Status: Correcting－0 Succeed－1 Failed－1\n"), std::string::npos)
        << oneFailed.out;
}

TEST_F(PassLanTest, CorrectBroadcastReachesEveryCard) {
    StartCards({"--range", "10.78.0.1", "3"});
    const CommandResult result = RunCli({"correct", "broadcast"}, 30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The program does not wait for answers to a broadcast, so the simulator gets up to 3 s to
    // record it. One broadcast appears once for each of the three cards.
    const auto requests = sim.WaitForRequests(3, 3s);
    ASSERT_EQ(requests.size(), 3u);
    for (const SimRequest& request : requests) {
        EXPECT_TRUE(request.broadcast);
        EXPECT_EQ(request.command, 7);
    }
}

TEST_F(PassLanTest, RunRefusesAnIntervalUnderTenSeconds) {
    // No cards are started, since the interval of 9 s is refused before any correction. Timer
    // holds the number and nSel=0 selects seconds.
    const CommandResult result = RunCli(
        {"--lang", "en", "--config", WriteSettings({}, "nSel=0\nTimer=9\nCorrectMode=1\n"), "run"},
        30s);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Correct time interval shall not be less than 10 seconds\n");
}

TEST_F(PassLanTest, RunCorrectsAtTheIntervalUntilTerminated) {
    StartCards({"--range", "10.78.0.1", "2"});
    const std::string settings =
        WriteSettings({"10.78.0.1", "10.78.0.2"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    // The correction falls due after 10 s and the next one only after 20 s, so stopping at 12 s
    // leaves room for exactly one. With --preserve-status the exit code is that of the program
    // itself and not the one timeout uses for an expired limit.
    const CommandResult result =
        RunCommand({"timeout", "--preserve-status", "-s", "TERM", "12", CliProgram(), "--lang",
                    "en", "--config", settings, "run"},
                   30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Status: Correcting－0 Succeed－2 Failed－0\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(SetTimeRequestsTo("10.78.0.1").size(), 1u);
}

// Terminated while a silent card is still being tried, the service waits for the
// pass to end and shows its counts before it exits.
TEST_F(PassLanTest, RunFinishesThePassUnderWayWhenTerminated) {
    StartCards({"--card", "10.78.0.1", "--card", "10.78.1.1,mode=silent"});
    const std::string settings =
        WriteSettings({"10.78.0.1", "10.78.1.1"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    // The pass starts after about 10 s and the silent card needs about 1.5 s, so the signal at 11
    // s falls in the middle of it.
    const CommandResult result =
        RunCommand({"timeout", "--preserve-status", "-s", "TERM", "11", CliProgram(), "--lang",
                    "en", "--config", settings, "run"},
                   30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Status: Correcting－0 Succeed－1 Failed－1\n"), std::string::npos)
        << result.out;
    // All three attempts were made, so the signal did not cut the pass short.
    EXPECT_EQ(SetTimeRequestsTo("10.78.1.1").size(), 3u);
}

}  // namespace
