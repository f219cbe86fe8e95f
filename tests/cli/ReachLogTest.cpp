// What the command line tells of each card's reach, fed results as a pass hands them
// over; no worker runs and nothing is sent.
#include "cli/ReachLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cardlist/TempDir.h"
#include "tests/support/FakeSocketApi.h"
#include "tests/support/TestClock.h"

namespace {

// Starts no worker: the test hands the pass its results.
int NoWorker(pthread_t*, const pthread_attr_t*, void* (*)(void*), void* param) {
    delete static_cast<WorkerParam*>(param);
    return 0;
}

class ReachLogTest : public testing::Test {
protected:
    void SetUp() override { SetLanguage(Language::English); }

    // The card list of a settings file with these addresses, loaded as run loads it.
    CardStore Loaded(const std::vector<std::string>& addresses) {
        std::string text = "[INIT]\nnCount=" + std::to_string(addresses.size()) + "\n";
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            text += "[Screen" + std::to_string(i + 1) + "]\nIpAddress=" + addresses[i] + "\n";
        }
        WriteBytes(dir.File("Set.ini"), text);
        CardStore loaded(dir.File("Set.ini"));
        EXPECT_EQ(loaded.LoadCardList(), std::nullopt);
        return loaded;
    }

    // One pass in which the cards of the list, in order, succeed ('+') or fail without
    // a reply ('-'), a minute after the pass before.
    void Pass(const std::string& outcomes) {
        clock.Advance(60);
        pass.StartIpPass();
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            pass.OnCorrectResult(CorrectResult::Of(
                store.IdAt(i), outcomes[i] == '+' ? LinkFailure::None : LinkFailure::NoReply));
        }
    }

    TempDir dir;
    TestClock clock;  // 2024-05-17 13:45:09 UTC
    FakeSocketApi sockets;
    CardStore store = Loaded({"10.0.0.1", "10.0.0.2"});
    std::vector<std::string> lines;
    IpPass pass{store, {}, sockets, clock, NoWorker};
    ReachLog reach{pass, store, [this](const std::string& line, bool) { lines.push_back(line); },
                   clock};
};

// The first result of each card, then only results that differ from the one before,
// each with the eight outcomes. A list read again, as run's reload does, numbers its
// cards afresh: a card keeps its own outcomes, whatever its place.
TEST_F(ReachLogTest, LinesForFirstAndChangedResultsByAddress) {
    Pass("+-");
    Pass("+-");
    Pass("++");
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "10.0.0.1 succeeded, last eight passes .......+",
                  "10.0.0.2 failed: no reply within the attempts, last eight passes .......-",
                  "10.0.0.2 succeeded, last eight passes .....--+",
              }));

    lines.clear();
    store = Loaded({"10.0.0.2", "10.0.0.3"});
    Pass("+-");
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "10.0.0.3 failed: no reply within the attempts, last eight passes .......-"}));

    std::ostringstream out;
    reach.PrintCards(out);
    EXPECT_EQ(out.str(),
              "IP address  Last success         Last failure         Last eight passes\n"
              "10.0.0.2    2024-05-17 13:49:09  2024-05-17 13:47:09  ....--++\n"
              "10.0.0.3    never                2024-05-17 13:49:09  .......-\n");
}

TEST_F(ReachLogTest, CardsWithoutAResultAndChineseTitles) {
    SetLanguage(Language::Chinese);
    std::ostringstream chinese;
    reach.PrintCards(chinese);
    EXPECT_EQ(chinese.str(),
              "IP地址    上次成功  上次失败  最近八次\n"
              "10.0.0.1  无        无        ........\n"
              "10.0.0.2  无        无        ........\n");
}

}  // namespace
