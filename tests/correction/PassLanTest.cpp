// The IP pass, the broadcast and the correct and run verbs against simulated cards;
// runs inside scripts/with-vlan.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cardlist/CardStore.h"
#include "correction/CorrectionScheduler.h"
#include "correction/IpPass.h"
#include "correction/LanCorrections.h"
#include "discovery/CardSearch.h"
#include "tests/correction/CorrectionDoubles.h"
#include "tests/support/JsonText.h"
#include "tests/support/SimProcess.h"

namespace {

using namespace std::chrono_literals;

class PassLanTest : public ::testing::Test {
protected:
    // run's state file goes to the test's directory.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", directory.c_str(), 1); }
    void TearDown() override { std::filesystem::remove_all(directory); }

    void StartCards(const std::vector<std::string>& arguments) {
        std::string error;
        ASSERT_TRUE(sim.Start(arguments, error)) << error;
    }

    // A settings file with these card addresses and the [INIT] keys given.
    std::string WriteSettings(const std::vector<std::string>& addresses,
                              const std::string& init = "") {
        std::ofstream file(directory / "Set.ini");
        file << "[INIT]\nnCount=" << addresses.size() << "\n" << init;
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            file << "[Screen" << i + 1 << "]\nIpAddress=" << addresses[i] << "\n";
        }
        return (directory / "Set.ini").string();
    }

    std::vector<SimRequest> SetTimeRequestsTo(const std::string& card) const {
        std::vector<SimRequest> requests;
        for (const SimRequest& request : sim.Requests()) {
            if (request.card == card && request.command == 7) {
                requests.push_back(request);
            }
        }
        return requests;
    }

    std::filesystem::path directory = [] {
        char pattern[] = "/tmp/passlan-XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    SimProcess sim;
};

// "YYYY-MM-DD hh:mm:ss " and then text without control characters.
bool IsJournalLine(const std::string& line) {
    const std::string_view form = "dddd-dd-dd dd:dd:dd ";
    if (line.size() <= form.size()) {
        return false;
    }
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool fits = form[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                         : line[i] == form[i];
        if (!fits) {
            return false;
        }
    }
    return std::none_of(line.begin(), line.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// What one pass left: its status lists and the time it took.
struct PassRun {
    StatusLists status;
    std::chrono::milliseconds took;
};

// Runs one pass over the store with the real sockets.
PassRun RunPass(const CardStore& store) {
    IpPass pass(store, {});
    const auto start = std::chrono::steady_clock::now();
    pass.StartIpPass();
    while (pass.PassUnderWay()) {
        const std::optional<CorrectResult> result = pass.Results().WaitTake(10s);
        if (!result) {
            ADD_FAILURE() << "a card was lost";
            break;
        }
        pass.OnCorrectResult(*result);
    }
    return {pass.Status(), std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)};
}

TEST_F(PassLanTest, ThreeAnsweringCardsSucceedWithOneRequestEach) {
    StartCards({"--range", "10.78.0.1", "3"});
    CardStore store(WriteSettings({"10.78.0.1", "10.78.0.2", "10.78.0.3"}));
    ASSERT_FALSE(store.LoadCardList());
    const PassRun run = RunPass(store);

    EXPECT_EQ(run.status.Succeeded().size(), 3u);
    EXPECT_TRUE(run.status.Failed().empty());
    for (const char* card : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        const auto requests = SetTimeRequestsTo(card);
        ASSERT_EQ(requests.size(), 1u) << card;
        EXPECT_FALSE(requests[0].broadcast);
        EXPECT_EQ(requests[0].payload.size(), 18u);
    }
}

TEST_F(PassLanTest, SilentCardFailsAfterThreeRequestsOfHalfASecond) {
    StartCards({"--card", "10.78.1.1,mode=silent", "--card", "10.78.0.1"});
    CardStore store(WriteSettings({"10.78.1.1", "10.78.0.1"}));
    ASSERT_FALSE(store.LoadCardList());
    const auto [status, took] = RunPass(store);

    ASSERT_EQ(status.Failed().size(), 1u);
    EXPECT_EQ(status.Failed()[0].ipAddress, "10.78.1.1");
    EXPECT_EQ(status.Failed()[0].failure, LinkFailure::NoReply);
    EXPECT_EQ(status.Succeeded().size(), 1u);
    EXPECT_GE(took, 1450ms);
    EXPECT_LT(took, 5000ms);
    const auto requests = SetTimeRequestsTo("10.78.1.1");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_GE(requests[2].time - requests[0].time, 0.95);
}

TEST_F(PassLanTest, RefusingCardFailsAfterOneRequest) {
    StartCards({"--card", "10.78.2.1,mode=refuse"});
    CardStore store(WriteSettings({"10.78.2.1"}));
    ASSERT_FALSE(store.LoadCardList());
    const PassRun run = RunPass(store);

    ASSERT_EQ(run.status.Failed().size(), 1u);
    EXPECT_EQ(run.status.Failed()[0].failure, LinkFailure::Refused);
    EXPECT_EQ(SetTimeRequestsTo("10.78.2.1").size(), 1u);
}

TEST_F(PassLanTest, CorrectIpPrintsEachResultAndExitsByTheOutcome) {
    StartCards({"--range", "10.78.0.1", "2", "--card", "10.78.1.1,mode=silent"});

    const CommandResult allOk = RunCli(
        {"--lang", "en", "--config", WriteSettings({"10.78.0.1", "10.78.0.2"}), "correct", "ip"},
        30s);
    EXPECT_EQ(allOk.exitCode, 0) << allOk.err;
    EXPECT_NE(allOk.out.find("10.78.0.1 succeeded\n"), std::string::npos) << allOk.out;
    EXPECT_NE(allOk.out.find("10.78.0.2 succeeded\n"), std::string::npos) << allOk.out;
    EXPECT_NE(allOk.out.find("2 cards: 2 succeeded, 0 failed\n"), std::string::npos) << allOk.out;

    const CommandResult oneFailed = RunCli(
        {"--lang", "en", "--config", WriteSettings({"10.78.0.1", "10.78.1.1"}), "correct", "ip"},
        30s);
    EXPECT_EQ(oneFailed.exitCode, 5) << oneFailed.err;
    EXPECT_NE(oneFailed.out.find("10.78.1.1 failed\n"), std::string::npos) << oneFailed.out;
    EXPECT_NE(oneFailed.out.find("2 cards: 1 succeeded, 1 failed\n"), std::string::npos)
        << oneFailed.out;

    // For a script: one object, each card's record in list order, the same exit code.
    const CommandResult json =
        RunCli({"--lang", "en", "--config", WriteSettings({"10.78.1.1", "10.78.0.1"}), "correct",
                "ip", "--json"},
               30s);
    EXPECT_EQ(json.exitCode, 5) << json.err;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << json.out;
    const std::pair<const char*, const char*> fields[] = {
        {"/schema", "1"},
        {"/cards", "2"},
        {"/succeeded", "1"},
        {"/failed", "1"},
        {"/results/0/address", "\"10.78.1.1\""},
        {"/results/0/port", "5005"},
        {"/results/0/succeeded", "false"},
        {"/results/0/reason", "\"no_reply\""},
        {"/results/0/reasonText", "\"no reply within the attempts\""},
        {"/results/1/address", "\"10.78.0.1\""},
        {"/results/1/succeeded", "true"},
        {"/results/1/reason", "null"},
    };
    for (const auto& [pointer, value] : fields) {
        EXPECT_EQ(JsonAt(json.out, pointer), value) << pointer << " in " << json.out;
    }
}

// A one-shot correct ip keeps the pace its sends kept in the user's state directory,
// for the next program's first pass.
TEST_F(PassLanTest, CorrectIpKeepsItsPaceForTheNextProgram) {
    StartCards({"--range", "10.78.0.1", "3"});
    setenv("XDG_STATE_HOME", (directory / "state").c_str(), 1);
    const std::string settings = WriteSettings({"10.78.0.1", "10.78.0.2", "10.78.0.3"});
    for (int run = 0; run < 2; ++run) {
        const CommandResult result = RunCli({"--config", settings, "correct", "ip"}, 30s);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::ifstream file(directory / "state" / "lumochron" / "pace");
        std::string header, machine, spacing;
        std::getline(file, header);
        std::getline(file, machine);
        std::getline(file, spacing);
        EXPECT_EQ(header, "lumochron pace 1");
        EXPECT_EQ(machine.rfind("machine ", 0), 0u) << machine;
        EXPECT_EQ(spacing.rfind("spacing_ns ", 0), 0u) << spacing;
        EXPECT_GT(std::atoll(spacing.c_str() + 11), 0) << spacing;
    }
}

TEST_F(PassLanTest, CorrectBroadcastReachesEveryCard) {
    StartCards({"--range", "10.78.0.1", "3"});
    const CommandResult result = RunCli({"correct", "broadcast"}, 30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto requests = sim.WaitForRequests(3, 3s);
    ASSERT_EQ(requests.size(), 3u);
    for (const SimRequest& request : requests) {
        EXPECT_TRUE(request.broadcast);
        EXPECT_EQ(request.command, 7);
    }
}

// A search holds port 5005 while the answers come in (here a flood of them, for some
// seconds). A broadcast correction that falls due meanwhile cannot leave; it is tried
// again at each following second and goes out once.
TEST_F(PassLanTest, BroadcastDueDuringASearchGoesOutAfterIt) {
    StartCards({"--card", "10.78.0.1,mode=flood"});
    SearchOutcome outcome;
    std::thread search([&outcome] { outcome = SearchCards(); });
    // The query has arrived: the search holds the port.
    EXPECT_EQ(sim.WaitForRequests(1, 5s).size(), 1u);

    CardStore store((directory / "Set.ini").string());
    IpPass pass(store, {});
    LanCorrections sender(pass);
    RecordingTimers timers;
    RecordingEvents events;
    CorrectionScheduler scheduler(timers, events, sender, Clock::System());
    scheduler.OnTimingTest();
    int boundaries = 0;
    while (timers.boundary) {  // eleven at the most
        std::this_thread::sleep_for(*timers.boundary);
        timers.boundary.reset();
        scheduler.OnBoundaryTimer();
        ++boundaries;
    }
    search.join();

    EXPECT_EQ(outcome.status, SearchStatus::Found);
    EXPECT_GE(boundaries, 2) << "the broadcast left while the search held the port";
    EXPECT_EQ(events.Count<event::BroadcastNotSent>(), static_cast<std::size_t>(boundaries - 1));
    sim.WaitForRequests(2, 5s);  // the query and the set-time, logged behind the flood
    EXPECT_EQ(SetTimeRequestsTo("10.78.0.1").size(), 1u);
}

TEST_F(PassLanTest, RunRefusesAnIntervalUnderTenSeconds) {
    const CommandResult result = RunCli(
        {"--lang", "en", "--config", WriteSettings({}, "nSel=0\nTimer=9\nCorrectMode=1\n"), "run"},
        30s);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "lumochron-cli: Correct time interval shall not be less than 10 seconds\n");
}

TEST_F(PassLanTest, RunCorrectsAtTheIntervalUntilTerminated) {
    StartCards({"--range", "10.78.0.1", "2"});
    const std::string settings =
        WriteSettings({"10.78.0.1", "10.78.0.2"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    const CommandResult result =
        RunCommand({"timeout", "--preserve-status", "-s", "TERM", "12", CliProgram(), "--lang",
                    "en", "--config", settings, "run"},
                   30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("pass ended: 2 cards, 2 succeeded, 0 failed\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(SetTimeRequestsTo("10.78.0.1").size(), 1u);
}

// One run of a user at a time. A second refuses to start (exit 9), names the run
// that holds the lock and leaves its state alone, so status still sees the first.
// The lock goes with the process, also one killed outright: then a run starts again.
TEST_F(PassLanTest, ASecondRunOfTheUserRefusesToStart) {
    StartCards({"--card", "10.78.0.1"});
    const std::string settings = WriteSettings({"10.78.0.1"}, "nSel=0\nTimer=600\nCorrectMode=1\n");
    const auto run = [&settings](const char* signal, const char* seconds) {
        return std::vector<std::string>{
            "timeout", "--preserve-status", "-s",     signal, seconds, CliProgram(), "--lang",
            "en",      "--config",          settings, "run"};
    };
    const std::filesystem::path state = directory / "lumochron" / "run.json";
    CommandResult first;
    std::thread firstRun([&] { first = RunCommand(run("TERM", "4"), 30s); });
    for (int i = 0; i < 50 && !std::filesystem::exists(state); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(std::filesystem::exists(state));
    std::ifstream stateFile(state);
    const std::string stateText(std::istreambuf_iterator<char>(stateFile), {});
    std::smatch found;
    ASSERT_TRUE(std::regex_search(stateText, found, std::regex(R"("pid":(\d+))"))) << stateText;
    const std::string pid = found[1];

    const CommandResult second = RunCommand(run("TERM", "3"), 30s);
    EXPECT_EQ(second.exitCode, 9) << second.out;
    EXPECT_EQ(second.err, "lumochron-cli: run is already running for this user (pid " + pid +
                              ", which holds " + (directory / "lumochron" / "run.lock").string() +
                              "); this one does not start\n");
    EXPECT_EQ(second.out, "");
    const CommandResult status = RunCli({"--lang", "en", "status"}, 10s);
    EXPECT_EQ(status.exitCode, 0) << status.out;
    EXPECT_NE(status.out.find("run is running: pid " + pid + ","), std::string::npos) << status.out;
    firstRun.join();
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_FALSE(std::filesystem::exists(state));

    const CommandResult killed = RunCommand(run("KILL", "2"), 30s);
    EXPECT_EQ(killed.exitCode, -1);
    const CommandResult after = RunCommand(run("TERM", "2"), 30s);
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.err, "");
}

// Terminated while a silent card is still being tried, the service waits for the
// pass to end and shows its counts before it exits.
TEST_F(PassLanTest, RunFinishesThePassUnderWayWhenTerminated) {
    StartCards({"--card", "10.78.0.1", "--card", "10.78.1.1,mode=silent"});
    const std::string settings =
        WriteSettings({"10.78.0.1", "10.78.1.1"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    const CommandResult result =
        RunCommand({"timeout", "--preserve-status", "-s", "TERM", "11", CliProgram(), "--lang",
                    "en", "--config", settings, "run"},
                   30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("pass ended: 2 cards, 1 succeeded, 1 failed\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(SetTimeRequestsTo("10.78.1.1").size(), 3u);
}

// The cards' side loses each datagram to or from port 5005 with probability 0.3, by
// iptables rules in the cards namespace; they go with the namespace.
class LossLanTest : public PassLanTest {
protected:
    static constexpr double kLoss = 0.3;

    void SetUp() override {
        PassLanTest::SetUp();
        const std::string probability = std::to_string(kLoss);
        for (const auto& [chain, port] : {std::pair{"INPUT", "--dport"}, {"OUTPUT", "--sport"}}) {
            const CommandResult rule =
                RunCommand({"ip", "netns", "exec", std::getenv("LUMO_CARDS_NS"), "iptables", "-A",
                            chain, "-p", "udp", port, "5005", "-m", "statistic", "--mode", "random",
                            "--probability", probability, "-j", "DROP"},
                           10s);
            ASSERT_EQ(rule.exitCode, 0) << rule.err;
        }
    }
};

// An attempt is lost when its request or its reply is; a card fails when all three
// of its attempts are. The count of failed cards is binomial: it must lie within four
// standard deviations of its mean, and no card may go without a result.
TEST_F(LossLanTest, FailedCardsOfALossyPassStayWithinTheBinomialSpread) {
    constexpr int kCards = 200;
    StartCards({"--range", "10.78.0.1", std::to_string(kCards)});
    std::vector<std::string> addresses;
    for (int i = 0; i < kCards; ++i) {
        addresses.push_back("10.78.0." + std::to_string(i + 1));
    }
    CardStore store(WriteSettings(addresses));
    ASSERT_FALSE(store.LoadCardList());
    const auto [status, took] = RunPass(store);

    std::set<std::string> answered;
    for (const auto* list : {&status.Succeeded(), &status.Failed()}) {
        for (const StatusEntry& entry : *list) {
            answered.insert(entry.ipAddress);
        }
    }
    EXPECT_EQ(answered, std::set<std::string>(addresses.begin(), addresses.end()));
    EXPECT_EQ(status.Succeeded().size() + status.Failed().size(), std::size_t{kCards});

    const double attemptLost = 1 - (1 - kLoss) * (1 - kLoss);
    const double p = std::pow(attemptLost, 3);
    const double mean = kCards * p;
    const double spread = 4 * std::sqrt(kCards * p * (1 - p));
    const double failed = static_cast<double>(status.Failed().size());
    EXPECT_GE(failed, mean - spread);
    EXPECT_LE(failed, mean + spread);
    // Every worker is done after three half-second waits; the pass starts them all at once.
    EXPECT_LT(took, 10s);
    RecordProperty("failed", static_cast<int>(status.Failed().size()));
    RecordProperty("pass_ms", static_cast<int>(took.count()));
}

// Cards on the PC's own subnet, whose hardware addresses the PC must find itself; each
// test starts with none known.
class NeighbourLanTest : public PassLanTest {
protected:
    void SetUp() override {
        PassLanTest::SetUp();
        const CommandResult flushed = RunCommand({"ip", "neigh", "flush", "all"}, 10s);
        ASSERT_EQ(flushed.exitCode, 0) << flushed.err;
    }
};

// Some cards answer the PC's request for their hardware address only after the
// boundary the pass sets them at. A body sent to them at their slots would wait for
// the address and reach them with a second that has passed: none may, nor may one
// reach a card after its worker has given up. Each card counts as what happened to it.
TEST_F(NeighbourLanTest, CardsFoundLateAreSetAtALaterSecondAndNeverToAPassedOne) {
    const std::vector<std::string> prompt = {"10.77.128.1", "10.77.128.2", "10.77.128.3"};
    const std::vector<std::string> late = {"10.77.128.11", "10.77.128.12"};
    const std::string lost = "10.77.128.21";  // found only after its worker gave up
    std::vector<std::string> arguments = {"--range", prompt.front(), std::to_string(prompt.size())};
    for (const std::string& card : late) {
        arguments.insert(arguments.end(), {"--card", card + ",arpdelay=1500"});
    }
    arguments.insert(arguments.end(), {"--card", lost + ",arpdelay=4500"});
    StartCards(arguments);
    std::vector<std::string> addresses = prompt;
    addresses.insert(addresses.end(), late.begin(), late.end());
    addresses.push_back(lost);
    CardStore store(WriteSettings(addresses));
    ASSERT_FALSE(store.LoadCardList());
    const auto [status, took] = RunPass(store);

    std::map<std::string, StatusEntry> succeeded;
    for (const StatusEntry& entry : status.Succeeded()) {
        succeeded[entry.ipAddress] = entry;
    }
    const auto secondTry = [&succeeded](const std::string& card) {
        const auto entry = succeeded.find(card);
        return entry == succeeded.end() ? std::optional<SecondTry>() : entry->second.secondTry;
    };
    for (const std::string& card : prompt) {
        EXPECT_EQ(secondTry(card), SecondTry::None) << card;
    }
    for (const std::string& card : late) {
        EXPECT_EQ(secondTry(card), SecondTry::Unresolved) << card;
    }
    EXPECT_EQ(status.Failed().size(), 1u);
    if (!status.Failed().empty()) {
        EXPECT_EQ(status.Failed()[0].ipAddress, lost);
        EXPECT_EQ(status.Failed()[0].failure, LinkFailure::Unresolved);
        EXPECT_EQ(status.Failed()[0].secondTry, SecondTry::Unresolved);
    }

    // Until the lost card has answered the PC's last requests for its address.
    std::this_thread::sleep_for(5s);
    for (const std::string& card : addresses) {
        const auto requests = SetTimeRequestsTo(card);
        EXPECT_EQ(requests.size(), card == lost ? 0u : 1u) << card;
        for (const SimRequest& request : requests) {
            ASSERT_TRUE(request.errorMs) << card;
            EXPECT_LT(std::fabs(*request.errorMs), 100) << card << " set at " << request.setTime;
        }
    }
}

// The PC asks for hundreds of addresses at once, and the requests wait for the
// answers: the last cards of a long list are asked for, and set at a later second
// when they answer late, as the first are.
TEST_F(NeighbourLanTest, TheLastCardsOfALongListAreAskedForToo) {
    constexpr int kPrompt = 570;
    constexpr int kLate = 30;
    StartCards({"--range", "10.77.128.1", std::to_string(kPrompt), "--range", "10.77.131.1",
                std::to_string(kLate) + ",arpdelay=1500"});
    std::vector<std::string> addresses;
    for (int i = 0; i < kPrompt; ++i) {
        addresses.push_back("10.77." + std::to_string(128 + (i + 1) / 256) + "." +
                            std::to_string((i + 1) % 256));
    }
    for (int i = 0; i < kLate; ++i) {
        addresses.push_back("10.77.131." + std::to_string(i + 1));
    }
    CardStore store(WriteSettings(addresses));
    ASSERT_FALSE(store.LoadCardList());
    const auto [status, took] = RunPass(store);
    EXPECT_EQ(status.Succeeded().size(), addresses.size());
    std::this_thread::sleep_for(2s);  // for any body held back to arrive

    for (int i = 0; i < kLate; ++i) {
        const std::string card = "10.77.131." + std::to_string(i + 1);
        const auto requests = SetTimeRequestsTo(card);
        EXPECT_EQ(requests.size(), 1u) << card;
        for (const SimRequest& request : requests) {
            // A body held back for the address is set half a second behind or more.
            EXPECT_GT(request.errorMs.value_or(-1000), -400) << card;
        }
    }
}

// correct ip says which cards took a later second and why: each card's line with
// --verbose, and their count after the totals.
TEST_F(NeighbourLanTest, CorrectIpSaysWhichCardsTookALaterSecondAndWhy) {
    StartCards({"--card", "10.77.128.1", "--card", "10.77.128.11,arpdelay=1500"});
    const CommandResult result =
        RunCli({"--lang", "en", "--config", WriteSettings({"10.77.128.1", "10.77.128.11"}),
                "correct", "ip", "--verbose"},
               30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("10.77.128.1 succeeded\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("10.77.128.11 succeeded at a later second: its hardware address "
                              "was not yet known at its moment\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("2 cards: 2 succeeded, 0 failed\n1 cards at a later second: 1 "
                              "not yet found, 0 acknowledged late\n"),
              std::string::npos)
        << result.out;
}

// SIGHUP makes the service read its settings file again: the card added meanwhile is
// corrected at the next interval. Its output is one journal line per event, and
// status sees the pass while it runs; the state file goes when it ends.
TEST_F(PassLanTest, RunReloadsOnHangupWritesJournalLinesAndShowsInStatus) {
    StartCards({"--range", "10.78.0.1", "2"});
    const std::string settings = WriteSettings({"10.78.0.1"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    const std::string next = (directory / "next.ini").string();
    std::filesystem::rename(
        WriteSettings({"10.78.0.1", "10.78.0.2"}, "nSel=0\nTimer=10\nCorrectMode=1\n"), next);
    WriteSettings({"10.78.0.1"}, "nSel=0\nTimer=10\nCorrectMode=1\n");
    const std::string status = (directory / "status.txt").string();

    const CommandResult result = RunCommand({"sh", "-c",
                                             R"("$0" --lang en --config "$1" run & pid=$!
            sleep 2; mv "$2" "$1"; kill -HUP $pid
            sleep 10; "$0" status > "$3"; kill -TERM $pid; wait $pid)",
                                             CliProgram(), settings, next, status},
                                            30s);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("reloaded " + settings + ": 2 cards\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("pass ended: 2 cards, 2 succeeded, 0 failed\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(SetTimeRequestsTo("10.78.0.2").size(), 1u);
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(IsJournalLine(line)) << line;
    }

    std::ifstream statusFile(status);
    const std::string shown{std::istreambuf_iterator<char>(statusFile), {}};
    EXPECT_NE(shown.find("run is running: pid "), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 cards: 2 succeeded, 0 failed\n"), std::string::npos) << shown;
    EXPECT_FALSE(std::filesystem::exists(directory / "lumochron" / "run.json"));
}

}  // namespace
