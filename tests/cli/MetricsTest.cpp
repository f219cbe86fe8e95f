/*
 * Checks the figures a running service gives to Prometheus, from the events it counts to the file
 * on disk. One group turns hand-filled snapshots into text and reads samples back out of it. A
 * second feeds events into ServiceMetrics, with a card list loaded from a settings file and a
 * clock the test moves, and looks at the snapshot, the written file and the history kept over a
 * restart. The last group writes the metrics file itself, with forked writers killed at work.
 * Results are reported by the store's identities, so the card list must be loaded before a pass.
 */
#include "cli/Metrics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/FileDescriptor.h"
#include "tests/cardlist/TempDir.h"
#include "tests/support/Environment.h"
#include "tests/support/TestClock.h"

namespace {

// getline takes the newline off, and a newline at the end of the text adds no empty last line. An
// empty line in the middle stays in the result.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The value of the sample with exactly that name and label text ("" for none).
std::optional<std::string> Sample(const std::string& text, const std::string& series) {
    for (const std::string& line : Lines(text)) {
        // The character after the series must be the space before the value, so a bare name
        // matches neither a longer name nor the same name with labels. The length is checked first
        // to keep that index inside the line.
        if (line.size() > series.size() && line.starts_with(series) && line[series.size()] == ' ') {
            // The value is returned as text, so the tests also fix how numbers are written.
            return line.substr(series.size() + 1);
        }
    }
    // A missing series gives nullopt, which is not equal to "0"; the tests use that to tell absent
    // from zero.
    return std::nullopt;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Goes on one character after each find, so overlapping matches count too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One card that answers and one that never has. What silent does not set stays at its default,
// which the tests expect to see as 0. The fractions .25, .5 and .875 are exact in binary, so their
// text has no rounding in it. The ratio fits the counts: 7 corrections and 1 failure in 8 passes
// make 0.875.
MetricsSnapshot TwoCards() {
    MetricsSnapshot snapshot;
    snapshot.service.version = "1.2.3";
    snapshot.service.mode = CorrectionMode::Ip;
    snapshot.service.intervalSeconds = 600;
    snapshot.service.clockStepCorrections = 2;
    snapshot.pass.lastStart = 1715953509.25;
    snapshot.pass.passes = 7;
    CardFigures answering;
    answering.address = "10.78.0.1:5005";
    answering.model = "LM2100";
    answering.link = "network";
    answering.lastSuccess = 1715953509.5;
    answering.lastAttempt = 1715953509.5;
    answering.lastSucceeded = true;
    answering.reachRatio = 0.875;
    answering.reachPasses = 8;
    answering.corrections = 7;
    answering.failures = 1;
    CardFigures silent;
    silent.address = "10.78.0.2:5005";
    silent.model = "LM3100";
    silent.link = "network";
    silent.lastAttempt = 1715953512;
    silent.reachPasses = 1;
    silent.failures = 1;
    silent.skippedDatagrams = 3;
    snapshot.cards = {answering, silent};
    return snapshot;
}

// What node_exporter and Prometheus expect of the text: every name has one HELP and
// one TYPE line before its samples, carries the one prefix, ends in _total exactly
// when it is a counter, and no sample has a timestamp.
TEST(MetricsTextTest, FollowsTheExpositionFormatAndNaming) {
    const std::string text = MetricsText(TwoCards());
    // A name, labels in braces if there are any, one space and a number. The match must cover the
    // whole line and the number may hold no space, so a timestamp behind the value fails. A label
    // value with an escaped quote would fail as well, so the snapshot used here has none.
    const std::regex sample(R"(([a-z_]+)(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? -?[0-9.e+]+)");
    std::map<std::string, std::string> types;
    std::map<std::string, int> helps;
    for (const std::string& line : Lines(text)) {
        std::smatch match;
        if (line.starts_with("# HELP ")) {
            // The name starts after the 7 characters of "# HELP " and ends at the next space.
            ++helps[line.substr(7, line.find(' ', 7) - 7)];
        } else if (line.starts_with("# TYPE ")) {
            const std::string name = line.substr(7, line.find(' ', 7) - 7);
            // A second TYPE line for the same name is caught here, since the map would just
            // overwrite the first.
            EXPECT_FALSE(types.contains(name)) << line;
            types[name] = line.substr(line.rfind(' ') + 1);
        } else {
            ASSERT_TRUE(std::regex_match(line, match, sample)) << line;
            // types is filled in reading order, so a name found here had its TYPE line before the
            // sample.
            EXPECT_TRUE(types.contains(match[1])) << "no TYPE before " << line;
        }
    }
    for (const auto& [name, type] : types) {
        EXPECT_TRUE(name.starts_with("lumochron_")) << name;
        // A name without a HELP line reads as 0 from the map and fails.
        EXPECT_EQ(helps[name], 1) << name;
        // Compares two truths, so both a counter without _total and a gauge with it fail.
        EXPECT_EQ(type == "counter", name.ends_with("_total")) << name << " " << type;
        EXPECT_TRUE(type == "counter" || type == "gauge") << name;
    }
}

// A label means one thing across the file: only address, which names the card every
// card series is of, is on more than one metric. A join (group_left) of two metrics
// whose labels share a name would overwrite one value with the other.
TEST(MetricsTextTest, EachLabelNameIsOfOneMetricSaveTheCardsAddress) {
    const std::regex label(R"(([a-z_]+)="[^"]*")");
    // Maps each label name to the metrics it was seen on; a set, because a metric has one line for
    // each card.
    std::map<std::string, std::set<std::string>> metricsOf;
    for (const std::string& line : Lines(MetricsText(TwoCards()))) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The name ends at the brace or, without labels, at the space before the value.
        const std::string name = line.substr(0, line.find_first_of("{ "));
        const std::string labels = line.substr(name.size());
        for (auto it = std::sregex_iterator(labels.begin(), labels.end(), label);
             it != std::sregex_iterator(); ++it) {
            metricsOf[(*it)[1]].insert(name);
        }
    }
    for (const auto& [labelName, metrics] : metricsOf) {
        if (labelName != "address") {
            EXPECT_EQ(metrics.size(), 1u) << labelName << " is on " << metrics.size() << " metrics";
        }
    }
    // The loop above would not notice a label that had vanished; here an absent link gives an
    // empty set and fails.
    EXPECT_EQ(metricsOf["link"], std::set<std::string>{"lumochron_card_info"});
}

// A card's name is a label of its info series only, escaped as the format wants.
TEST(MetricsTextTest, ANameIsALabelOfTheCardsInfo) {
    // The quote and the backslash in the name each get a backslash in front, while the Chinese
    // characters go through unchanged. The second card has no name, and its label must be missing
    // altogether, not empty; the count at the end confirms that.
    MetricsSnapshot snapshot;
    snapshot.cards.push_back({.address = "10.78.0.1:5005",
                              .model = "LM2100",
                              .link = "network",
                              .name = "站台 \"3\" \\ 东"});
    snapshot.cards.push_back({.address = "10.78.0.2:5005", .model = "LM2100", .link = "network"});
    const std::string text = MetricsText(snapshot);
    EXPECT_EQ(Sample(text,
                     "lumochron_card_info{address=\"10.78.0.1:5005\",model=\"LM2100\","
                     "link=\"network\",name=\"站台 \\\"3\\\" \\\\ 东\"}"),
              "1")
        << text;
    EXPECT_EQ(
        Sample(text,
               "lumochron_card_info{address=\"10.78.0.2:5005\",model=\"LM2100\",link=\"network\"}"),
        "1");
    EXPECT_EQ(Count(text, "name="), 1u);
}

TEST(MetricsTextTest, SamplesOfTheServicePassAndCards) {
    const std::string text = MetricsText(TwoCards());
    // Each mode has a series of its own, and the one in force is 1 while the others are 0. Things
    // that never happened have the time 0, such as the broadcast and the second card's last
    // success. Large times are written out in full: 1715953512 without an exponent or a decimal
    // point.
    const std::pair<const char*, const char*> expected[] = {
        {"lumochron_build_info{version=\"1.2.3\"}", "1"},
        {"lumochron_mode{mode=\"ip\"}", "1"},
        {"lumochron_mode{mode=\"broadcast\"}", "0"},
        {"lumochron_mode{mode=\"none\"}", "0"},
        {"lumochron_interval_seconds", "600"},
        {"lumochron_time_jump_corrections_total{trigger=\"clock_step\"}", "2"},
        {"lumochron_time_jump_corrections_total{trigger=\"utc_offset\"}", "0"},
        {"lumochron_pass_last_start_timestamp_seconds", "1715953509.25"},
        {"lumochron_passes_total", "7"},
        {"lumochron_broadcast_last_timestamp_seconds", "0"},
        {"lumochron_card_info{address=\"10.78.0.1:5005\",model=\"LM2100\",link=\"network\"}", "1"},
        {"lumochron_card_last_success_timestamp_seconds{address=\"10.78.0.1:5005\"}",
         "1715953509.5"},
        {"lumochron_card_last_success_timestamp_seconds{address=\"10.78.0.2:5005\"}", "0"},
        {"lumochron_card_last_attempt_timestamp_seconds{address=\"10.78.0.2:5005\"}", "1715953512"},
        {"lumochron_card_last_pass_succeeded{address=\"10.78.0.1:5005\"}", "1"},
        {"lumochron_card_last_pass_succeeded{address=\"10.78.0.2:5005\"}", "0"},
        {"lumochron_card_reach_ratio{address=\"10.78.0.1:5005\"}", "0.875"},
        {"lumochron_card_reach_passes{address=\"10.78.0.2:5005\"}", "1"},
        {"lumochron_card_corrections_total{address=\"10.78.0.1:5005\"}", "7"},
        {"lumochron_card_correction_failures_total{address=\"10.78.0.2:5005\"}", "1"},
        {"lumochron_card_skipped_datagrams_total{address=\"10.78.0.1:5005\"}", "0"},
        {"lumochron_card_skipped_datagrams_total{address=\"10.78.0.2:5005\"}", "3"},
    };
    for (const auto& [series, value] : expected) {
        EXPECT_EQ(Sample(text, series), value) << series;
    }
}

// Nothing has happened yet: every figure is there, as 0; no card, no card samples.
TEST(MetricsTextTest, FiguresThatExistAreZeroNotMissing) {
    MetricsSnapshot snapshot;
    // Only the identifying fields are set, so all the numbers are defaults.
    snapshot.cards.push_back({.address = "10.78.0.9:5005", .model = "LM2100", .link = "network"});
    const std::string text = MetricsText(snapshot);
    for (const char* series :
         {"lumochron_require_sync_skips_total", "lumochron_broadcast_failures_total",
          "lumochron_pass_last_duration_seconds", "lumochron_config_last_reload_successful",
          "lumochron_card_reach_ratio{address=\"10.78.0.9:5005\"}",
          "lumochron_card_corrections_total{address=\"10.78.0.9:5005\"}",
          "lumochron_card_second_tries_total{reason=\"unresolved\"}",
          "lumochron_card_second_tries_total{reason=\"late_answer\"}"}) {
        EXPECT_EQ(Sample(text, series), "0") << series;
    }
    // Without cards the per-card samples go away. The address label is searched for because every
    // series of a card carries it.
    snapshot.cards.clear();
    EXPECT_EQ(Count(MetricsText(snapshot), "address="), 0u);
}

// Tried through the version label. The newline matters most: left as it is, it would break the
// sample into two lines that cannot be read.
TEST(MetricsTextTest, LabelValuesAreEscaped) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"a\"quote", "a\\\"quote"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
    };
    for (const auto& [value, escaped] : cases) {
        MetricsSnapshot snapshot;
        snapshot.service.version = value;
        EXPECT_EQ(Sample(MetricsText(snapshot),
                         std::string("lumochron_build_info{version=\"") + escaped + "\"}"),
                  "1")
            << escaped;
    }
}

// Ties a settings file, the card store, a clock and the metrics together. A test calls WriteCards
// first, then Pass or single events, and reads the outcome from Snapshot or the file. The metrics
// see a later WriteCards through the store, without being told of it.
class ServiceMetricsTest : public ::testing::Test {
protected:
    // Writes one section for each address and loads the file. Called a second time, it acts as a
    // reload with another list.
    void WriteCards(const std::vector<std::string>& addresses) {
        std::string text = "[INIT]\nnCount=" + std::to_string(addresses.size()) + "\n";
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            // Sections are numbered from 1: two addresses give nCount=2 with [Screen1] and
            // [Screen2].
            text += "[Screen" + std::to_string(i + 1) + "]\nIpAddress=" + addresses[i] +
                    "\nNetPort=5005\nCardType=21\nCommunicationMode=1\n";
        }
        WriteBytes(settingsPath, text);
        // LoadCardList gives an empty result when all went well. A failure here leaves only this
        // helper, not the test that called it.
        ASSERT_FALSE(store.LoadCardList());
    }
    // One pass in which each card of the store has the outcome given for it, 100 ms
    // after the one before.
    void Pass(const std::vector<bool>& outcomes) {
        // Takes outcomes by position in the store, so there must not be more of them than cards.
        // The clock moves before each result: the first card is reported 100 ms after the start of
        // the pass, the second after 200 ms.
        metrics.PassStarted();
        PassCounts counts;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            clock.Advance(std::chrono::milliseconds(100));
            // Adds one to whichever of the two counts the outcome picks.
            ++(outcomes[i] ? counts.succeeded : counts.failed);
            metrics.CardResult(store.IdAt(i), outcomes[i], 0);
        }
        metrics.PassEnded(counts);
    }
    // The pointer leads into the snapshot passed in and is good only as long as that lives. A
    // temporary snapshot lasts to the end of the statement, which is enough for reading one field.
    const CardFigures* Card(const MetricsSnapshot& snapshot, const std::string& address) {
        for (const CardFigures& card : snapshot.cards) {
            if (card.address == address) {
                return &card;
            }
        }
        // Callers that are not sure of the card must test for null before they use the result.
        return nullptr;
    }

    // The members are built in this order: the paths need dir, the store needs settingsPath, and
    // the metrics need path, store and clock.
    TempDir dir;
    const std::string settingsPath = dir.File("Set.ini");
    const std::string path = dir.File("lumochron.prom");
    TestClock clock;
    CardStore store{settingsPath};
    ServiceMetrics metrics{path, store, clock, "1.2.3"};
};

// The ratio counts the card's own passes, at most the last eight.
TEST_F(ServiceMetricsTest, ReachRatioOfTheLastEightPasses) {
    // passes tells how many outcomes the ratio rests on, so a card without history (0.0 of 0)
    // differs from one that failed each time.
    struct Case {
        std::vector<bool> outcomes;
        double ratio;
        std::size_t passes;
    };
    // Three successes in four passes give 0.75. The last case has ten outcomes: the first two drop
    // out, and of the other eight seven succeeded, which is 7 / 8 = 0.875.
    const Case cases[] = {
        {{}, 0.0, 0},
        {{true}, 1.0, 1},
        {{false, true}, 0.5, 2},
        {{true, true, true, false}, 0.75, 4},
        // The two old failures have left the window of eight.
        {{false, false, true, true, true, true, true, true, true, false}, 0.875, 8},
    };
    // Outcomes pile up in a ServiceMetrics, so each case gets its own, with its own one-card list.
    for (const Case& c : cases) {
        TempDir own;
        CardStore cards(own.File("Set.ini"));
        WriteBytes(own.File("Set.ini"), "[INIT]\nnCount=1\n[Screen1]\nIpAddress=10.78.0.1\n");
        ASSERT_FALSE(cards.LoadCardList());
        ServiceMetrics figures(own.File("m.prom"), cards, clock, "");
        for (const bool outcome : c.outcomes) {
            // No pass is started or ended here: the ratio is built from the card results alone.
            figures.CardResult(cards.IdAt(0), outcome, 0);
        }
        const CardFigures card = figures.Snapshot().cards.at(0);
        EXPECT_DOUBLE_EQ(card.reachRatio, c.ratio) << c.outcomes.size();
        EXPECT_EQ(card.reachPasses, c.passes) << c.outcomes.size();
    }
}

// What the workers passed over adds up over the card's passes, success or not.
TEST_F(ServiceMetricsTest, SkippedDatagramsAddUp) {
    WriteCards({"10.78.0.1", "10.78.0.2"});
    // The third argument is the number of datagrams passed over. The first card gets 1 + 5 = 6,
    // with the failed attempt counted as well.
    metrics.CardResult(store.IdAt(0), true, 1);
    metrics.CardResult(store.IdAt(0), false, 5);
    metrics.CardResult(store.IdAt(1), true, 0);
    const MetricsSnapshot snapshot = metrics.Snapshot();
    EXPECT_EQ(Card(snapshot, "10.78.0.1:5005")->skippedDatagrams, 6u);
    EXPECT_EQ(Card(snapshot, "10.78.0.2:5005")->skippedDatagrams, 0u);
}

TEST_F(ServiceMetricsTest, SecondTriesCountByWhy) {
    // The two reasons are mixed on purpose, so each must have a counter of its own. These are
    // totals of the service and need no card in the list.
    metrics.SecondTry(SecondTry::Unresolved);
    metrics.SecondTry(SecondTry::LateAnswer);
    metrics.SecondTry(SecondTry::Unresolved);
    const std::string text = MetricsText(metrics.Snapshot());
    EXPECT_EQ(Sample(text, "lumochron_card_second_tries_total{reason=\"unresolved\"}"), "2");
    EXPECT_EQ(Sample(text, "lumochron_card_second_tries_total{reason=\"late_answer\"}"), "1");
}

TEST_F(ServiceMetricsTest, PassAndCardFigures) {
    WriteCards({"10.78.0.1", "10.78.0.2", "10.78.0.3"});
    // Read before the pass, as Pass moves the clock. The count is in seconds since the epoch, like
    // the exported times.
    const double start = std::chrono::duration<double>(clock.Now().time_since_epoch()).count();
    Pass({true, false, true});
    const MetricsSnapshot snapshot = metrics.Snapshot();
    EXPECT_EQ(snapshot.pass.passes, 1u);
    EXPECT_DOUBLE_EQ(snapshot.pass.lastStart, start);
    // Three cards at 100 ms each. The tolerance is there because tenths of a second have no exact
    // binary form.
    EXPECT_NEAR(snapshot.pass.lastDuration, 0.3, 1e-6);
    EXPECT_EQ(snapshot.pass.succeeded, 2u);
    EXPECT_EQ(snapshot.pass.failed, 1u);
    const CardFigures* failed = Card(snapshot, "10.78.0.2:5005");
    // Stops the test before the lines below would follow a null pointer.
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->lastSuccess, 0);
    // The second card is reported after two steps of the clock, so 0.2 s after the start. Its last
    // success stays 0, since a failure moves only the last attempt.
    EXPECT_NEAR(failed->lastAttempt, start + 0.2, 1e-6);
    EXPECT_FALSE(failed->lastSucceeded);
    EXPECT_EQ(failed->failures, 1u);
    EXPECT_EQ(failed->model, "LM2100");
    EXPECT_EQ(failed->link, "network");
    EXPECT_EQ(Card(snapshot, "10.78.0.3:5005")->corrections, 1u);
}

// A reload that drops a card drops its series; a card the new list keeps keeps its
// figures, though the store gives it a new identity. A card listed twice has its
// series once.
TEST_F(ServiceMetricsTest, CardsFollowTheCardList) {
    WriteCards({"10.78.0.1", "10.78.0.2"});
    Pass({true, true});
    WriteCards({"10.78.0.2", "10.78.0.4", "10.78.0.2"});
    ASSERT_FALSE(metrics.Write());
    const std::string text = ReadBytes(path);
    EXPECT_EQ(Count(text, "10.78.0.1:5005"), 0u) << text;
    EXPECT_EQ(Count(text, "lumochron_card_info{address=\"10.78.0.2:5005\""), 1u) << text;
    EXPECT_EQ(Sample(text, "lumochron_card_corrections_total{address=\"10.78.0.2:5005\"}"), "1");
    EXPECT_EQ(Sample(text, "lumochron_card_corrections_total{address=\"10.78.0.4:5005\"}"), "0");
}

TEST_F(ServiceMetricsTest, ServiceFigures) {
    metrics.Schedule(CorrectionMode::Broadcast, std::chrono::seconds(60));
    // A failed broadcast counts as a broadcast too, so the totals are 2 and 1.
    metrics.Broadcast(true);
    metrics.Broadcast(false);
    metrics.SkippedUnsynchronised();
    metrics.Recorrected(ServiceMetrics::Trigger::UtcOffset);
    metrics.Loaded(true);
    // Sets the failed reload 5 seconds apart from everything before it, so the times show which
    // event set them.
    clock.Advance(5);
    metrics.Loaded(false);
    const MetricsSnapshot snapshot = metrics.Snapshot();
    const double now = std::chrono::duration<double>(clock.Now().time_since_epoch()).count();
    EXPECT_EQ(snapshot.service.mode, CorrectionMode::Broadcast);
    EXPECT_EQ(snapshot.service.intervalSeconds, 60);
    EXPECT_EQ(snapshot.pass.broadcasts, 2u);
    EXPECT_EQ(snapshot.pass.broadcastFailures, 1u);
    EXPECT_DOUBLE_EQ(snapshot.pass.lastBroadcast, now - 5);
    EXPECT_EQ(snapshot.service.requireSyncSkips, 1u);
    EXPECT_EQ(snapshot.service.utcOffsetCorrections, 1u);
    EXPECT_EQ(snapshot.service.clockStepCorrections, 0u);
    EXPECT_FALSE(snapshot.service.lastReloadSucceeded);
    // The failed reload turns the flag to false but leaves the time of the last successful one, 5
    // seconds back.
    EXPECT_DOUBLE_EQ(snapshot.service.lastReloadSuccess, now - 5);
    // The start is the time at which the metrics were made, before the clock moved.
    EXPECT_DOUBLE_EQ(snapshot.service.start, now - 5);
}

// A directory that refuses the file is said once, and its return once.
TEST_F(ServiceMetricsTest, FailedWriteIsSaidOnceEachWay) {
    TempDir other;
    // An ordinary file stands where the directory should be. That stops the write for root too,
    // whom permission bits would not hold back.
    const std::string blocking = other.File("textfile");
    WriteBytes(blocking, "");
    ServiceMetrics blocked(blocking + "/lumochron.prom", store, clock, "");
    const std::optional<std::string> first = blocked.Write();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "metrics not written, until they can be: " + blocking +
                          "/lumochron.prom: Not a directory");
    // This write fails as well. An empty result means that there is nothing new to say, not that
    // the file was written.
    EXPECT_FALSE(blocked.Write());
    std::filesystem::remove(blocking);
    std::filesystem::create_directory(blocking);
    // The first write that works after a failure gives a line of its own; the one after it is
    // silent again.
    EXPECT_EQ(blocked.Write(), "wrote " + blocking + "/lumochron.prom again");
    EXPECT_FALSE(blocked.Write());
}

// A service started again goes on from the history the one before it kept: the
// last success and attempt and the eight outcomes of each card still listed. Its
// counters start afresh, as Prometheus expects of a new process.
TEST_F(ServiceMetricsTest, HistoryOutlivesARestart) {
    WriteCards({"10.78.0.1", "10.78.0.2", "10.78.0.3"});
    // The test makes no directory state, so saving the history has to create it.
    const std::string history = dir.File("state/cards.json");
    ASSERT_FALSE(metrics.KeepHistory(history));  // none yet: no line
    // The second card succeeds in passes 0, 2, 4, 6 and 8. Nine passes are one more than the
    // window holds, so pass 0 drops out and 4 of 8 are left: 0.5.
    for (int pass = 0; pass < 9; ++pass) {
        Pass({true, pass % 2 == 0, false});
    }
    ASSERT_FALSE(metrics.SaveHistory());
    const MetricsSnapshot before = metrics.Snapshot();

    // The new list has dropped 10.78.0.3 and added 10.78.0.4.
    WriteCards({"10.78.0.1", "10.78.0.2", "10.78.0.4"});
    // Moves the clock on, so times carried over cannot be mistaken for the time of the restart.
    clock.Advance(60);
    // A second object on the same store and file plays the restarted service. It is made after the
    // new list is loaded, and it knows nothing of the passes until KeepHistory reads them.
    ServiceMetrics again(path, store, clock, "1.2.3");
    ASSERT_FALSE(again.KeepHistory(history));
    const MetricsSnapshot after = again.Snapshot();
    for (const char* address : {"10.78.0.1:5005", "10.78.0.2:5005"}) {
        const CardFigures* was = Card(before, address);
        const CardFigures* is = Card(after, address);
        ASSERT_NE(is, nullptr) << address;
        EXPECT_DOUBLE_EQ(is->lastSuccess, was->lastSuccess) << address;
        EXPECT_DOUBLE_EQ(is->lastAttempt, was->lastAttempt) << address;
        EXPECT_EQ(is->lastSucceeded, was->lastSucceeded) << address;
        EXPECT_DOUBLE_EQ(is->reachRatio, was->reachRatio) << address;
        EXPECT_EQ(is->reachPasses, 8u) << address;
        // Counters are not part of the kept history, unlike the times and the outcomes.
        EXPECT_EQ(is->corrections, 0u) << address;
    }
    EXPECT_DOUBLE_EQ(Card(after, "10.78.0.2:5005")->reachRatio, 0.5);
    EXPECT_EQ(Card(after, "10.78.0.4:5005")->reachPasses, 0u);

    // The next pass goes on from the kept outcomes; the dropped card leaves the file.
    again.PassStarted();
    // Position 1 is 10.78.0.2. Its oldest kept outcome, the failure of pass 1, makes room for this
    // success, so 5 of 8 are good: 0.625.
    again.CardResult(store.IdAt(1), true, 0);
    ASSERT_FALSE(again.SaveHistory());
    EXPECT_DOUBLE_EQ(Card(again.Snapshot(), "10.78.0.2:5005")->reachRatio, 0.625);
    EXPECT_EQ(Count(ReadBytes(history), "10.78.0.3:5005"), 0u) << ReadBytes(history);
    struct stat status {};
    ASSERT_EQ(stat(history.c_str(), &status), 0);
    // Where files have mode bits, neither the group nor others may have any access to the history.
    if (FilesHaveModeBits()) {
        EXPECT_EQ(status.st_mode & 077, 0u);
    }
}

// A damaged history is left out whole, and said; the figures start afresh and the
// next saving replaces it.
TEST_F(ServiceMetricsTest, DamagedHistoryIsLeftOut) {
    WriteCards({"10.78.0.1"});
    // The fields that are right in the entries built from it, so that the outcomes alone decide
    // whether those entries are accepted.
    const std::string card =
        R"("address": "10.78.0.1:5005", "lastSuccess": 100, "lastAttempt": 100)";
    // The outcomes must be a text of at most eight characters, each 0 or 1: "012" has a wrong
    // character, the row of ones is nine long, and 3 is no text. The last two entries have a wrong
    // type in the address and in a time. One bad card spoils the whole file, even when its address
    // is not in the list.
    const std::string damaged[] = {
        "{\"cards\": [",  // cut short by a crash of another writer
        "[]",
        "{\"cards\": {}}",
        "{\"cards\": [1]}",
        "{\"cards\": [{" + card + "}]}",  // no outcomes
        "{\"cards\": [{" + card + R"(, "outcomes": "012"}]})",
        "{\"cards\": [{" + card + R"(, "outcomes": "111111111"}]})",
        "{\"cards\": [{" + card + R"(, "outcomes": 3}]})",
        R"({"cards": [{"address": 5, "lastSuccess": 1, "lastAttempt": 1, "outcomes": ""}]})",
        R"({"cards": [{"address": "a", "lastSuccess": "1", "lastAttempt": 1, "outcomes": ""}]})",
    };
    const std::string history = dir.File("cards.json");
    for (const std::string& text : damaged) {
        // The same path is overwritten for each text, and a new ServiceMetrics reads it, so
        // nothing carries over between them.
        WriteBytes(history, text);
        ServiceMetrics figures(path, store, clock, "");
        EXPECT_EQ(figures.KeepHistory(history),
                  history + " is damaged: the cards' history starts afresh")
            << text;
        // The card is still in the snapshot, since it comes from the list, but without any past
        // passes.
        EXPECT_EQ(figures.Snapshot().cards.at(0).reachPasses, 0u) << text;
    }
    // The same card with a valid text of two outcomes is accepted, which shows that the refusals
    // above came from the outcomes and not from the shared fields.
    WriteBytes(history, "{\"cards\": [{" + card + R"(, "outcomes": "10"}]})");
    ServiceMetrics figures(path, store, clock, "");
    ASSERT_FALSE(figures.KeepHistory(history));
    const CardFigures kept = figures.Snapshot().cards.at(0);
    EXPECT_EQ(kept.reachPasses, 2u);
    EXPECT_TRUE(kept.lastSucceeded);
    EXPECT_DOUBLE_EQ(kept.lastSuccess, 100);
}

// A history that cannot be read or written is said once, and its return once.
TEST_F(ServiceMetricsTest, HistoryFailuresAreSaid) {
    WriteCards({"10.78.0.1"});
    const std::string blocking = dir.File("state");
    WriteBytes(blocking, "");
    // A directory in place of the file cannot be read, and that is reported at once; it is not the
    // same as having no history yet.
    EXPECT_EQ(metrics.KeepHistory(dir.Path().string()),
              "the cards' history is left out: " + dir.Path().string() + ": Is a directory");
    ServiceMetrics blocked(path, store, clock, "");
    // The parent of this path is an ordinary file, so no history can be there. That passes for a
    // first start without a word, and only saving brings the trouble to light.
    ASSERT_FALSE(blocked.KeepHistory(blocking + "/cards.json"));
    Pass({true});
    const std::optional<std::string> first = blocked.SaveHistory();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->starts_with("cannot keep the cards' history: " + blocking)) << *first;
    // Still failing, but already reported, so the result is empty.
    EXPECT_FALSE(blocked.SaveHistory());
    std::filesystem::remove(blocking);
    // With the file out of the way the directory can be made, and the first saving that works is
    // announced once.
    EXPECT_EQ(blocked.SaveHistory(), "wrote " + blocking + "/cards.json again");
}

TEST(CardHistoryPathTest, InTheFirstStateDirectoryOfTheUnit) {
    struct Case {
        const char* directories;
        std::optional<std::string> path;
    };
    // systemd separates several state directories by colons, and the first one is taken. An empty
    // variable counts like one that is not set.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"/var/lib/lumochron", "/var/lib/lumochron/cards.json"},
        {"/var/lib/lumochron:/var/lib/other", "/var/lib/lumochron/cards.json"},
    };
    // The value is copied before the loop changes the variable, as the pointer may not outlast
    // that. The checks in the loop do not leave the test early, so the old value is put back at
    // the end even when one of them fails.
    const char* before = std::getenv("STATE_DIRECTORY");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    for (const Case& c : cases) {
        if (c.directories) {
            SetEnvironment("STATE_DIRECTORY", c.directories);
        } else {
            UnsetEnvironment("STATE_DIRECTORY");
        }
        EXPECT_EQ(CardHistoryPath(), c.path) << (c.directories ? c.directories : "unset");
    }
    if (saved) {
        SetEnvironment("STATE_DIRECTORY", saved->c_str());
    } else {
        UnsetEnvironment("STATE_DIRECTORY");
    }
}

// Readable by node_exporter's own user whatever the umask and the mode of the file it
// replaces; no temporary file stays behind.
TEST(WriteMetricsFileTest, ReplacesTheFileReadableByEveryone) {
    TempDir dir;
    const std::string path = dir.File("lumochron.prom");
    WriteBytes(path, "old\n");
    // The old file's mode 0600 and the umask 0077 would each shut other users out. The result must
    // be 0644 all the same, so the mode can come from neither of them.
    chmod(path.c_str(), 0600);
    const mode_t umaskBefore = umask(0077);
    const FileOutcome written = WriteMetricsFile(path, "new\n");
    // The umask belongs to the whole process, so it is put back before the first check that could
    // end the test.
    umask(umaskBefore);
    ASSERT_TRUE(written) << written.Message();
    EXPECT_EQ(ReadBytes(path), "new\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    if (FilesHaveModeBits()) {
        EXPECT_EQ(status.st_mode & 07777, 0644u);
    }
    // The directory holds one entry, the metrics file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The temporary files of path in the directory, by name.
std::vector<std::string> Temporaries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        // Goes by the mark ".tmp-" alone, so temporaries of other files are listed too.
        if (name.find(".tmp-") != std::string::npos) {
            names.push_back(name);
        }
    }
    // Directory order is not defined; sorting lets the result be compared with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
}

// A writer killed outright (kill -9) in the middle of a write leaves its temporary
// file; the next write removes every one of them, and only those: not another
// file's, not one of another shape, and not the one a live writer holds.
TEST(WriteMetricsFileTest, TemporariesOfKilledWritersGoAtTheNextWrite) {
    TempDir dir;
    const std::string path = dir.File("lumochron.prom");
    // One MiB makes a write long enough for a kill to fall into the middle of it.
    const std::string text(1 << 20, 'x');
    // A fixed seed gives the same delays in each run, though where in a write a kill falls still
    // depends on the machine.
    std::mt19937 random(33);
    bool left = false;  // a kill came in the middle of a write and left its temporary
    // The counter hides the function of the same name, which is why the call in the loop is
    // written ::kill.
    for (int kill = 0; kill < 20; ++kill) {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        // The child writes until it is killed and never returns into the test framework.
        if (writer == 0) {
            for (;;) {
                WriteMetricsFile(path, text);
            }
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 20000)(random)));
        ::kill(writer, SIGKILL);
        // Waits until the child is gone, and with it its open files and locks, before the
        // directory is looked at.
        waitpid(writer, nullptr, 0);
        // Looked at after each kill, because the next writer clears away what the one before it
        // left.
        left = left || !Temporaries(dir.Path()).empty();
    }
    // Without a leftover from at least one kill, the rest of the test would prove nothing.
    ASSERT_TRUE(left) << "no kill came in the middle of a write";
    // The metrics file itself holds nothing or the full text, never a part of it.
    EXPECT_TRUE(ReadBytes(path).empty() || ReadBytes(path) == text);

    // A temporary has the file's own name, ".tmp-" and six characters. The first two of these have
    // three and seven characters, and the third belongs to another file, so all of them must stay.
    const std::vector<std::string> others = {"lumochron.prom.tmp-abc", "lumochron.prom.tmp-abcdefg",
                                             "other.prom.tmp-abcdef"};
    for (const std::string& name : others) {
        WriteBytes(dir.File(name), "");
    }
    // A writer at work holds a lock on its temporary file.
    const std::string atWork = dir.File("lumochron.prom.tmp-AtWork");
    WriteBytes(atWork, "");
    // "AtWork" has six characters, so the name fits and only the lock protects this file. A flock
    // belongs to the open file and not to the process, so a writer in this same process finds it
    // taken. held keeps it until the test ends.
    const FileDescriptor held(open(atWork.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(held.Get(), LOCK_EX), 0);

    ASSERT_TRUE(WriteMetricsFile(path, "new\n"));
    EXPECT_EQ(ReadBytes(path), "new\n");
    std::vector<std::string> kept = others;
    kept.push_back("lumochron.prom.tmp-AtWork");
    std::sort(kept.begin(), kept.end());
    // Equality checks both directions: the leftovers of the killed writers are gone, and the four
    // files that must stay are there.
    EXPECT_EQ(Temporaries(dir.Path()), kept);
}

// The directory of the metrics file is not created on demand, unlike that of the history. The
// message names the metrics file and the system's reason, not a temporary file.
TEST(WriteMetricsFileTest, SaysWhyItFailed) {
    TempDir dir;
    const FileOutcome written = WriteMetricsFile(dir.File("missing/lumochron.prom"), "text\n");
    EXPECT_EQ(written.Message(),
              dir.File("missing/lumochron.prom") + ": No such file or directory");
}

}  // namespace
