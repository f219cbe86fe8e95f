#include "cli/Service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Process.h"
#include "base/ServiceHost.h"
#include "cli/Metrics.h"
#include "cli/RunState.h"
#include "cli/StatusVerb.h"
#include "res/StringTable.h"
#include "tests/cardlist/TempDir.h"
#include "tests/correction/CorrectionDoubles.h"
#include "tests/support/JsonText.h"
#include "tests/support/TestClock.h"

namespace {

// A service manager's session that keeps the lines given to its log, when it has one.
class RecordingSession final : public ServiceSession {
public:
    explicit RecordingSession(bool hasLog) : m_hasLog(hasLog) {}
    void Running() override {}
    bool HasLog() const override { return m_hasLog; }
    void Log(int priority, const std::string& text) override { lines.emplace_back(priority, text); }
    std::vector<std::pair<int, std::string>> lines;

private:
    const bool m_hasLog;
};

using namespace std::chrono_literals;

// getline drops the newline and gives no extra line after a final one, so "a\nb\n" becomes two
// lines and an empty log becomes an empty vector. Counts of lines are therefore counts of journal
// entries.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Members are built in the order they are declared and destroyed in reverse. The directory comes
// first because the paths are made from it, and the service comes last so that it goes before the
// journal, metrics and clock it was given.
class ServiceTest : public ::testing::Test {
protected:
    // The language is global to the process, and the expected texts here are the English ones, so
    // it is set before each test.
    void SetUp() override { SetLanguage(Language::English); }

    // A settings file with these cards, the mode and the interval in seconds.
    void WriteSettings(int cards, int mode, int seconds) {
        // Mode 0 is broadcast and mode 1 is IP, the values the tests below pass as plain numbers.
        std::string text = "[INIT]\nnSel=0\nTimer=" + std::to_string(seconds) +
                           "\nCorrectMode=" + std::to_string(mode) +
                           "\nnCount=" + std::to_string(cards) + "\n";
        for (int i = 1; i <= cards; ++i) {
            // Card i gets the address 10.78.0.i, so 3 cards end at 10.78.0.3. The count must stay
            // within 255, as a larger last part is no address.
            text +=
                "[Screen" + std::to_string(i) + "]\nIpAddress=10.78.0." + std::to_string(i) + "\n";
        }
        WriteBytes(settingsPath, text);
    }
    // The file must be written before the card list and the startup settings are read from it. The
    // log is emptied afterwards, so a test sees only what follows the start, and the steady time
    // is taken anew because WakeAfter counts from it.
    void Start(int cards, int mode, int seconds = 10) {
        WriteSettings(cards, mode, seconds);
        ASSERT_FALSE(store.LoadCardList());
        ASSERT_FALSE(service.Start(LoadStartupSettings(settingsPath)));
        log.str("");
        steadyNow = std::chrono::steady_clock::now();
    }
    std::vector<std::string> LogLines() const { return SplitLines(log.str()); }
    // The state file's value at a JSON pointer, as JSON text.
    std::optional<std::string> State(const std::string& pointer) const {
        // Gives nullopt where the pointer leads to nothing, which is how tests check that a key is
        // absent.
        return JsonAt(ReadBytes(statePath), pointer);
    }
    // The loop wakes this long after the last wake (or the start); the test clock
    // moves on as far.
    void WakeAfter(std::chrono::milliseconds span) {
        // Both clocks move by the same span, so the wake itself opens no gap between wall time and
        // steady time that could pass for a set clock.
        clock.Advance(span);
        steadyNow += span;
        service.OnWake(steadyNow);
    }

    TempDir dir;
    const std::string settingsPath = dir.File("Set.ini");
    const std::string statePath = dir.File("run/run.json");
    TestClock clock;
    TestClockSync sync;
    std::ostringstream log;
    JournalLog journal{log, clock};
    CardStore store{settingsPath};
    CountingSender sender;
    // Handed to the service by pointer, so it has to outlive the service and is declared before
    // it.
    ServiceMetrics metrics{dir.File("lumochron.prom"), store, clock, "1.2.3"};
    Service service{store, sender, journal, clock, sync, statePath, &metrics};
    Service::SteadyTime steadyNow = std::chrono::steady_clock::now();
};

// One row of the table below: the change reported, the state it meets, and how many broadcasts and
// passes the sender should have counted one second later.
struct TimeChangeCase {
    const char* name;
    ClockChangeWatch::Change change;
    int mode;
    bool underWay;
    int broadcasts;
    int passes;
    const char* logged;  // the reason line, "" for none
};

// GoogleTest finds this by argument type and prints the name in a failure; without it the struct
// would be shown as raw bytes.
void PrintTo(const TimeChangeCase& test, std::ostream* out) {
    *out << test.name;
}

// Joins the fixture to the table: ServiceTest has no parameter of its own, so the interface that
// supplies GetParam is added here.
class TimeChangeTest : public ServiceTest, public ::testing::WithParamInterface<TimeChangeCase> {};

// A set clock and a new UTC offset each start one correction in the mode, with the
// reason logged; none while a pass is under way.
TEST_P(TimeChangeTest, CorrectsOnceAndSaysWhy) {
    const TimeChangeCase& c = GetParam();
    Start(1, c.mode);
    // Set after Start, so that only the time change meets the busy sender.
    sender.underWay = c.underWay;
    service.OnTimeChange(c.change);
    WakeAfter(1000ms);  // the broadcast's second boundary

    EXPECT_EQ(sender.broadcasts, c.broadcasts);
    EXPECT_EQ(sender.passes, c.passes);
    const std::vector<std::string> lines = LogLines();
    // An empty text in the table means silence is expected. Otherwise the reason has to be in the
    // last line of the log, and the assertion keeps back() from being called on an empty vector.
    if (*c.logged == '\0') {
        EXPECT_TRUE(lines.empty()) << log.str();
    } else {
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << log.str();
    }
}

// The last argument names each test after its row, giving names that end in "/clock_set_ip". Such
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Service, TimeChangeTest,
    ::testing::Values(
        TimeChangeCase{"clock_set_ip", ClockChangeWatch::Change::ClockSet, 1, false, 0, 1,
                       "the PC clock was set: corrected at once"},
        TimeChangeCase{"clock_set_broadcast", ClockChangeWatch::Change::ClockSet, 0, false, 1, 0,
                       "the PC clock was set: corrected at once"},
        TimeChangeCase{"offset_ip", ClockChangeWatch::Change::OffsetChanged, 1, false, 0, 1,
                       "the local UTC offset changed: corrected at once"},
        TimeChangeCase{"clock_set_while_a_pass_is_under_way", ClockChangeWatch::Change::ClockSet, 1,
                       true, 0, 0, "the PC clock was set: a correction is under way"},
        TimeChangeCase{"no_change", ClockChangeWatch::Change::None, 1, false, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// While a search holds port 5005 the broadcast cannot leave: the log says so, the
// state file keeps no broadcast, and the next second tries again.
TEST_F(ServiceTest, BroadcastThatCannotLeaveIsLoggedAndTriedAgain) {
    Start(1, 0);
    // The sender still counts the call: its count is of attempts, so it reaches 1 below although
    // nothing left.
    sender.broadcastsLeave = false;
    service.OnTimeChange(ClockChangeWatch::Change::ClockSet);
    WakeAfter(1000ms);
    EXPECT_EQ(sender.broadcasts, 1);
    EXPECT_NE(log.str().find("the broadcast could not be sent: UDP port 5005 is in use"),
              std::string::npos)
        << log.str();
    EXPECT_FALSE(State("/lastBroadcast"));

    sender.broadcastsLeave = true;
    // No new time change is reported and only 2 s of the 10 s interval have gone, so this second
    // attempt can only be the retry of the first.
    WakeAfter(1000ms);
    EXPECT_EQ(sender.broadcasts, 2);
    EXPECT_TRUE(State("/lastBroadcast"));
}

// The offset is looked at with every tick of the loop.
TEST_F(ServiceTest, NewUtcOffsetSeenAtATickCorrectsOnce) {
    Start(1, 1);
    // One hour east of UTC. OnTimeChange is not called: the wake has to find the new offset
    // itself, and the second wake must not find it again. Both fall well inside the 10 s interval,
    // so the pass counted is not the regular one.
    clock.SetUtcOffset(3600);
    WakeAfter(1000ms);
    WakeAfter(1000ms);
    EXPECT_EQ(sender.passes, 1);
}

// With an interval of 10 s, a wake at 35 s is past the marks at 10, 20 and 30 s, yet one pass
// starts and the missed ones are not made up. The wake at 36 s starts none; the one at 46 s, 11 s
// after the late pass, starts the second.
TEST_F(ServiceTest, LoopStalledForThreeIntervalsCorrectsOnce) {
    Start(1, 1);
    WakeAfter(35s);
    EXPECT_EQ(sender.passes, 1);
    WakeAfter(1s);
    EXPECT_EQ(sender.passes, 1);
    WakeAfter(10s);  // the next interval counts from the late one
    EXPECT_EQ(sender.passes, 2);
}

TEST_F(ServiceTest, RequiredSyncMissingSkipsTheCorrectionAndSaysSo) {
    service.Scheduler().requireSync = true;
    Start(1, 1);
    // Changed after the start, so the service meets it as a change at the next wake and logs it.
    sync.state.synchronised = false;
    WakeAfter(10s);
    EXPECT_EQ(sender.passes, 0);
    EXPECT_NE(log.str().find(LoadResString(581)), std::string::npos) << log.str();

    sync.state.synchronised = true;
    WakeAfter(10s);
    EXPECT_EQ(sender.passes, 1);
    // The clock's state is logged when it changes, not at every tick.
    std::vector<std::string> changes;
    // The skip message is left out because it is logged for a correction, not for a change of the
    // clock's state. Cutting 20 characters removes the timestamp, 19 for date and time and one for
    // the space.
    for (const std::string& line : LogLines()) {
        if (line.find("PC clock") != std::string::npos &&
            line.find(LoadResString(581)) == std::string::npos) {
            changes.push_back(line.substr(20));
        }
    }
    EXPECT_EQ(changes,
              (std::vector<std::string>{"PC clock not synchronised", "PC clock synchronised"}));
}

// No pass is under way, so the request takes effect within the call. The scheduler holds one
// second more than the file's interval: 20 in the file gives 21 s.
TEST_F(ServiceTest, ReloadTakesTheNewCardListModeAndInterval) {
    Start(1, 1);
    WriteSettings(3, 0, 20);
    service.RequestReload();
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_EQ(service.Scheduler().CorrectMode, CorrectionMode::Broadcast);
    EXPECT_EQ(service.Scheduler().nReload, 21s);
    EXPECT_NE(log.str().find("reloaded " + settingsPath + ": 3 cards"), std::string::npos)
        << log.str();
}

// A settings file written byte for byte, and a piece of the text the log must then hold.
struct BadReloadCase {
    const char* name;
    const char* settings;
    const char* logged;
};

// A file that does not load or cannot be read keeps the card list; an interval under
// 10 seconds keeps the interval (and takes the rest). Either way the log says so, and
// the service runs on.
TEST_F(ServiceTest, BadReloadKeepsWhatItCannotTake) {
    const BadReloadCase cases[] = {
        {"utf16", "\xFF\xFE[INIT]\nnCount=0\n", ": saved as UTF-16"},
        {"bad_address",
         "[INIT]\nnSel=0\nTimer=10\nCorrectMode=1\nnCount=1\n[Screen1]\nIpAddress=10.0.0.256\n",
         "not reloaded: the card list has an address that is not valid: 10.0.0.256"},
        {"short_interval",
         "[INIT]\nnSel=0\nTimer=5\nCorrectMode=1\nnCount=2\n[Screen1]\nIpAddress=10.78.0.1\n"
         "[Screen2]\nIpAddress=10.78.0.2\n",
         "keeping the interval of before"},
    };
    Start(1, 1, 30);
    for (const BadReloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.str("");
        WriteBytes(settingsPath, c.settings);
        service.RequestReload();
        EXPECT_NE(log.str().find(c.logged), std::string::npos) << log.str();
        EXPECT_TRUE(service.Scheduler().bRunning);
        EXPECT_EQ(service.Scheduler().nReload, 31s);
    }
    EXPECT_EQ(store.Count(), 2u);  // the second file's card list was good
}

// A request made during a pass is remembered, not dropped: the list keeps its one card through
// RequestReload and through a ReloadWhenIdle that still finds the sender busy, and gets its second
// card at the first idle call.
TEST_F(ServiceTest, ReloadWaitsForThePassUnderWay) {
    Start(1, 1);
    sender.underWay = true;
    WriteSettings(2, 1, 10);
    service.RequestReload();
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_NE(log.str().find("waits for the pass under way"), std::string::npos);
    service.ReloadWhenIdle();
    EXPECT_EQ(store.Count(), 1u);

    sender.underWay = false;
    service.ReloadWhenIdle();
    EXPECT_EQ(store.Count(), 2u);
    service.ReloadWhenIdle();  // once per request
    // One line for the wait and one for the reload; the further idle call adds none.
    EXPECT_EQ(LogLines().size(), 2u) << log.str();
}

// The events of the scheduler and the pass become journal lines in plain words, each
// with its priority; what the service has no use for, nothing. Into journald's own
// stream a line is its priority as "<N>" and the text, without the timestamp the
// journal keeps itself; elsewhere the timestamp and the text. A service whose manager
// keeps a log (the Windows event log) gets the text and the priority, nothing goes
// to standard output; one whose manager reads standard output (systemd) writes there.
TEST_F(ServiceTest, EventsBecomeJournalLines) {
    using Change = ClockChangeWatch::Change;
    struct Case {
        const char* name;
        std::function<void(Service&)> event;
        std::string line;  // after the timestamp; "" for none
        LogPriority priority;
    };
    const Case cases[] = {
        {"started_broadcast", [](Service& s) { s.Started(CorrectionMode::Broadcast); },
         "broadcast mode: waiting to send", LogPriority::Info},
        {"started_ip", [](Service& s) { s.Started(CorrectionMode::Ip); },
         "IP mode: waiting for the first pass", LogPriority::Info},
        {"stopped", [](Service& s) { s.Stopped(); }, "correction stopped", LogPriority::Info},
        {"sent_broadcast", [](Service& s) { s.CorrectionSent(CorrectionMode::Broadcast); },
         "broadcast mode: broadcast sent", LogPriority::Info},
        {"sent_ip", [](Service& s) { s.CorrectionSent(CorrectionMode::Ip); },
         "IP mode: pass started", LogPriority::Info},
        {"sent_none", [](Service& s) { s.CorrectionSent(CorrectionMode::None); }, "",
         LogPriority::Info},
        {"skipped_unsynchronised", [](Service& s) { s.Skipped(SkipReason::ClockUnsynchronised); },
         "PC clock not synchronised: correction skipped", LogPriority::Warning},
        {"skipped_under_way", [](Service& s) { s.Skipped(SkipReason::PassUnderWay); }, "",
         LogPriority::Info},
        {"broadcast_not_sent", [](Service& s) { s.BroadcastNotSent(); },
         "the broadcast could not be sent: UDP port 5005 is in use or no adapter can broadcast",
         LogPriority::Warning},
        {"offset_changed", [](Service& s) { s.ClockStepped(Change::OffsetChanged, false); },
         "the local UTC offset changed: a correction is under way", LogPriority::Notice},
        {"pass_under_way",
         [](Service& s) {
             s.PassCounted({1, 2, 0});
         },
         "", LogPriority::Info},
        {"pass_ended",
         [](Service& s) {
             s.PassCounted({0, 2, 1});
         },
         "pass ended: 3 cards, 2 succeeded, 1 failed", LogPriority::Info},
    };
    Start(1, 1);
    std::ostringstream journalOut;
    JournalLog toJournal(journalOut, clock, true);
    Service journaled(store, sender, toJournal, clock, sync, dir.File("journaled.json"));
    RecordingSession eventLog(true);
    std::ostringstream hostedOut;
    JournalLog toEventLog(hostedOut, clock, false, &eventLog);
    Service hosted(store, sender, toEventLog, clock, sync, dir.File("hosted.json"));
    RecordingSession systemd(false);
    std::ostringstream systemdOut;
    JournalLog toSystemd(systemdOut, clock, true, &systemd);
    Service underSystemd(store, sender, toSystemd, clock, sync, dir.File("systemd.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.str("");
        journalOut.str("");
        systemdOut.str("");
        eventLog.lines.clear();
        c.event(service);
        c.event(journaled);
        c.event(hosted);
        c.event(underSystemd);
        const std::vector<std::string> lines = LogLines();
        EXPECT_EQ(hostedOut.str(), "");
        EXPECT_TRUE(systemd.lines.empty());
        EXPECT_EQ(systemdOut.str(), journalOut.str());
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << log.str();
            EXPECT_EQ(journalOut.str(), "");
            EXPECT_TRUE(eventLog.lines.empty());
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"2024-05-17 13:45:09 " + c.line});
            EXPECT_EQ(journalOut.str(),
                      "<" + std::to_string(static_cast<int>(c.priority)) + ">" + c.line + "\n");
            EXPECT_EQ(
                eventLog.lines,
                (std::vector<std::pair<int, std::string>>{{static_cast<int>(c.priority), c.line}}));
        }
    }
}

// A line for the event log is one line too: what would break it becomes a blank.
TEST_F(ServiceTest, EventLogLinesHoldNoLineBreaks) {
    RecordingSession eventLog(true);
    std::ostringstream out;
    JournalLog toEventLog(out, clock, false, &eventLog);
    toEventLog.Line("C:\\Lumochron\r\nSet.ini\tfailed", LogPriority::Error);
    EXPECT_EQ(eventLog.lines,
              (std::vector<std::pair<int, std::string>>{{3, "C:\\Lumochron  Set.ini failed"}}));
}

// A card list that does not load on reload is a warning the journal can be asked for
// (journalctl -p warning); the reload that works again, a notice.
TEST_F(ServiceTest, ReloadsHaveTheirPriorities) {
    std::ostringstream journalOut;
    JournalLog toJournal(journalOut, clock, true);
    CardStore cards(settingsPath);
    Service journaled(cards, sender, toJournal, clock, sync, dir.File("journaled.json"));
    WriteSettings(2, 1, 30);
    ASSERT_FALSE(cards.LoadCardList());
    ASSERT_FALSE(journaled.Start(LoadStartupSettings(settingsPath)));
    journalOut.str("");
    WriteBytes(settingsPath, "[INIT]\nnCount=1\n[Screen1]\nIpAddress=10.78.0.999\n");
    journaled.RequestReload();
    WriteSettings(3, 1, 30);
    journaled.RequestReload();
    EXPECT_EQ(SplitLines(journalOut.str()),
              (std::vector<std::string>{
                  "<4>" + settingsPath +
                      " not reloaded: the card list has an address that is not valid: "
                      "10.78.0.999; still correcting 2 cards",
                  "<5>reloaded " + settingsPath + ": 3 cards"}));
}

// What run logs is what it does. In each mode the start and an interval say what is
// sent; without a mode nothing ever is, which the start says once, and an interval or
// a set clock sends nothing and says nothing of a correction.
TEST_F(ServiceTest, StartIntervalAndSetClockLogWhatIsSent) {
    const struct {
        const char* name;
        int mode;
        std::string started;
        std::string interval;  // "" for no line
        std::string clockSet;
        int sends;  // broadcasts and passes after the interval and the set clock
    } cases[] = {
        {"broadcast", 0, "broadcast mode: waiting to send", "broadcast mode: broadcast sent",
         "the PC clock was set: corrected at once", 2},
        {"ip", 1, "IP mode: waiting for the first pass", "IP mode: pass started",
         "the PC clock was set: corrected at once", 2},
        {"none", 2, "no correction mode: nothing is sent to the cards", "", "the PC clock was set",
         0},
    };
    const std::string stamp = "2024-05-17 13:45:09 ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir other;
        CardStore cards(settingsPath);
        CountingSender counted;
        Service running(cards, counted, journal, clock, sync, other.File("run.json"));
        running.Scheduler().aligned = false;
        WriteSettings(1, c.mode, 10);
        ASSERT_FALSE(cards.LoadCardList());
        log.str("");
        ASSERT_FALSE(running.Start(LoadStartupSettings(settingsPath)));
        EXPECT_EQ(LogLines(), std::vector<std::string>{stamp + c.started});

        log.str("");
        Service::SteadyTime now = std::chrono::steady_clock::now();
        for (int second = 0; second < 11; ++second) {
            now += 1s;
            running.OnWake(now);
        }
        EXPECT_EQ(LogLines(), c.interval.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{stamp + c.interval});

        log.str("");
        running.OnTimeChange(ClockChangeWatch::Change::ClockSet);
        std::vector<std::string> lines = LogLines();
        // The correction's own line comes before the reason.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), stamp + c.clockSet);
        EXPECT_EQ(lines.size(), c.interval.empty() ? 1u : 2u) << log.str();
        EXPECT_EQ(counted.broadcasts + counted.passes, c.sends);
    }
}

// Every event is one line: a timestamp and text without control characters.
TEST_F(ServiceTest, LogLinesAreJournalLines) {
    Start(1, 1);
    // Each control character becomes one space and the rest stays. The carriage return before a
    // space thus leaves two spaces, and the escape byte goes while its "[31m" remains as plain
    // text.
    journal.Line("two\nlines\r with \x1b[31mcolour\x1b[0m");
    service.OnTimeChange(ClockChangeWatch::Change::ClockSet);
    service.PassCounted({0, 1, 0});
    const std::string stamp = "2024-05-17 13:45:09 ";
    // Takes an unsigned char because the pass totals contain a full-width dash, whose UTF-8 bytes
    // are above 0x7f. As signed values they would be negative and count as control characters.
    const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    const std::vector<std::string> lines = LogLines();
    // One line from the direct call, two from the time change and one from the pass totals. This
    // is asserted before lines[0] is read.
    ASSERT_EQ(lines.size(), 4u) << log.str();
    for (const std::string& line : lines) {
        EXPECT_GT(line.size(), stamp.size()) << line;
        EXPECT_TRUE(line.starts_with(stamp)) << line;
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), control)) << line;
    }
    EXPECT_EQ(lines[0], "2024-05-17 13:45:09 two lines  with  [31mcolour [0m");
}

TEST_F(ServiceTest, StateFileTellsStatusTheLastPassAndGoesWithTheService) {
    TempDir other;
    const std::string path = other.File("run.json");
    {
        CardStore cards(settingsPath);
        Service running(cards, sender, journal, clock, sync, path);
        WriteSettings(0, 1, 600);
        ASSERT_FALSE(running.Start(LoadStartupSettings(settingsPath)));
        const std::string started = ReadBytes(path);
        const auto isUs = [](long pid, std::uint64_t startTicks) {
            return pid == CurrentProcessId() && startTicks == ProcessStartTicks(CurrentProcessId());
        };
        ASSERT_TRUE(RunStateText(started, isUs));
        EXPECT_EQ(RunStateText(started, isUs)
                      ->find("run is running: pid " + std::to_string(CurrentProcessId()) +
                             ", IP mode every 600 s"),
                  0u);
        EXPECT_FALSE(RunStateText(started, [](long, std::uint64_t) { return false; }));

        clock.Advance(600);
        running.OnTimeChange(ClockChangeWatch::Change::ClockSet);  // starts a pass
        clock.Advance(std::chrono::milliseconds(1500));
        running.PassCounted({0, 1, 1});
        const std::string state = ReadBytes(path);
        EXPECT_EQ(JsonAt(state, "/lastPass/succeeded"), "1");
        EXPECT_EQ(JsonAt(state, "/lastPass/failed"), "1");
        EXPECT_DOUBLE_EQ(std::stod(JsonAt(state, "/lastPass/ended").value_or("0")) -
                             std::stod(JsonAt(state, "/lastPass/started").value_or("0")),
                         1.5);
        EXPECT_NE(RunStateText(ReadBytes(path), isUs)
                      ->find("took 1.5 s, 2 cards: 1 succeeded, "
                             "1 failed"),
                  std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The state file gives the last pass's result card by card, in list order, each
// failure with its reason; status says which cards failed and why, and status --json
// gives the records. A new pass starts without the old results.
TEST_F(ServiceTest, StateFileGivesEachCardsResult) {
    TempDir other;
    const std::string path = other.File("run.json");
    CardStore cards(settingsPath);
    Service running(cards, sender, journal, clock, sync, path);
    StatusLists lists;
    running.ReportCardsOf(lists);
    WriteBytes(settingsPath,
               "[INIT]\nnSel=0\nTimer=600\nCorrectMode=1\nnCount=3\n"
               "[Screen1]\nIpAddress=10.78.0.1\nNetPort=5005\nCardType=21\n"
               "[Screen2]\nIpAddress=10.78.0.2\nNetPort=5006\nCardType=31\n"
               "[Screen3]\nIpAddress=10.78.0.3\nNetPort=5005\nCardType=99\n");
    ASSERT_FALSE(cards.LoadCardList());
    ASSERT_FALSE(running.Start(LoadStartupSettings(settingsPath)));
    lists.Begin(
        {{cards.IdAt(0), "10.78.0.1"}, {cards.IdAt(1), "10.78.0.2"}, {cards.IdAt(2), "10.78.0.3"}});
    running.OnTimeChange(ClockChangeWatch::Change::ClockSet);  // starts a pass
    lists.RecordFailure(cards.IdAt(2), LinkFailure::Refused);
    lists.RecordSuccess(cards.IdAt(0));
    lists.RecordFailure(cards.IdAt(1), LinkFailure::NoReply);
    running.PassCounted({0, 1, 2});

    const std::string state = ReadBytes(path);
    const std::optional<RunState> read = ReadRunState(state);
    ASSERT_TRUE(read && read->lastPass) << state;
    const std::vector<CardOutcome> expected = {
        {"10.78.0.1", 5005, "LM2100", true, LinkFailure::None},
        {"10.78.0.2", 5006, "LM3100", false, LinkFailure::NoReply},
        {"10.78.0.3", 5005, "99", false, LinkFailure::Refused},
    };
    EXPECT_EQ(read->lastPass->results, expected) << state;

    const auto anyPid = [](long, std::uint64_t) { return true; };
    const std::string text = RunStateText(state, anyPid).value_or("");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_NE(text.find("\n  10.78.0.2:5006 failed: no reply within the attempts\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  10.78.0.3:5005 failed: "), std::string::npos) << text;

    const std::string json = StatusJson(state, anyPid, {}, {path, false});
    const std::pair<const char*, const char*> fields[] = {
        {"/lastPass/results/0/address", "\"10.78.0.1\""},
        {"/lastPass/results/0/succeeded", "true"},
        {"/lastPass/results/0/reason", "null"},
        {"/lastPass/results/0/reasonText", "null"},
        {"/lastPass/results/1/port", "5006"},
        {"/lastPass/results/1/model", "\"LM3100\""},
        {"/lastPass/results/1/reason", "\"no_reply\""},
        {"/lastPass/results/1/reasonText", "\"no reply within the attempts\""},
        {"/lastPass/results/2/reason", "\"refused\""},
    };
    for (const auto& [pointer, value] : fields) {
        EXPECT_EQ(JsonAt(json, pointer), value) << pointer << " in " << json;
    }

    clock.Advance(600);
    running.OnTimeChange(ClockChangeWatch::Change::ClockSet);
    EXPECT_EQ(JsonAt(ReadBytes(path), "/lastPass/results"), std::nullopt) << ReadBytes(path);
}

// A record of an unknown reason, or of a field of another type, makes the file no
// state file that run wrote.
TEST(StatusTextTest, DamagedResultsAreADamagedFile) {
    const std::string head = R"({"pid":12,"processStart":5,"lastPass":{"started":1,"results":[)";
    const std::string good =
        R"({"address":"10.78.0.1","port":5005,"model":"LM2100","succeeded":false,"reason":"no_reply"})";
    EXPECT_FALSE(StateDamaged(head + good + "]}}"));
    for (
        const std::string record :
        {R"({"address":"10.78.0.1","port":5005,"model":"LM2100","succeeded":false,"reason":"x"})",
         R"({"address":"10.78.0.1","port":"5005","model":"LM2100","succeeded":true,"reason":null})",
         R"({"address":"10.78.0.1","model":"LM2100","succeeded":true,"reason":null})",
         R"("10.78.0.1")"}) {
        EXPECT_TRUE(StateDamaged(head + record + "]}}")) << record;
    }
}

// status reads this user's run when one runs, else the system service's; with one
// chosen, only that one. It says which file it read, also of a run that is gone.
TEST(StatusTextTest, ChoosesTheStateOfARunThatRuns) {
    TempDir dir;
    const StateSource user{dir.File("user/run.json"), false};
    const StateSource system{dir.File("system/run.json"), true};
    const auto write = [](const StateSource& source, const char* text) {
        std::filesystem::create_directories(std::filesystem::path(source.path).parent_path());
        if (text) {
            WriteBytes(source.path, text);
        } else {
            std::filesystem::remove(source.path);
        }
    };
    // pid 1 runs, pid 2 is gone.
    const auto isRunning = [](long pid, std::uint64_t) { return pid == 1; };
    const char* runs = R"({"pid":1,"processStart":5})";
    const char* gone = R"({"pid":2,"processStart":5})";
    struct Case {
        const char* name;
        const char* userFile;  // nullptr for none
        const char* systemFile;
        bool both;  // else the user's only
        const StateSource* chosen;
    };
    const Case cases[] = {
        {"the user's runs", runs, runs, true, &user},
        {"only the system's runs", gone, runs, true, &system},
        {"no user state", nullptr, runs, true, &system},
        {"neither runs", gone, gone, true, &system},
        {"the user's chosen", gone, runs, false, &user},
    };
    for (const Case& c : cases) {
        write(user, c.userFile);
        write(system, c.systemFile);
        const ChosenState chosen =
            ChooseState(c.both ? std::vector{user, system} : std::vector{user}, isRunning);
        EXPECT_EQ(chosen.source.path, c.chosen->path) << c.name;
        EXPECT_EQ(chosen.source.system, c.chosen->system) << c.name;
    }
    const std::string json = StatusJson("not json", isRunning, {}, system);
    EXPECT_EQ(JsonAt(json, "/schema"), "1");
    EXPECT_EQ(JsonAt(json, "/service"), "\"system\"");
    EXPECT_EQ(JsonAt(json, "/stateFile"), nlohmann::json(system.path).dump());
    EXPECT_EQ(JsonAt(json, "/running"), "false");
    EXPECT_EQ(
        JsonAt(json, "/error"),
        nlohmann::json(system.path + " is damaged: it is no state file that run wrote").dump());
    EXPECT_EQ(JsonAt(StatusJson("", isRunning, {}, user), "/error"), std::nullopt);
}

// A run that stops removes its state file only while the file is its own: one that
// another run has written since stays for status to read.
TEST_F(ServiceTest, StoppingRemovesOnlyItsOwnStateFile) {
    TempDir other;
    const std::string path = other.File("run.json");
    WriteSettings(0, 1, 600);
    RunState anotherRun;
    anotherRun.pid = getpid() + 1;
    anotherRun.processStart = 7;
    const std::string another = RunStateFileText(anotherRun);
    {
        CardStore cards(settingsPath);
        Service running(cards, sender, journal, clock, sync, path);
        ASSERT_FALSE(running.Start(LoadStartupSettings(settingsPath)));
        ASSERT_TRUE(std::filesystem::exists(path));
        WriteBytes(path, another);
    }
    EXPECT_EQ(ReadBytes(path), another);
}

// A state file that could not be written (a full disk; here a file where its
// directory should be) is written at the next change once it can be; the journal
// says so once each way.
TEST_F(ServiceTest, StateFileWrittenAgainOnceItCanBe) {
    TempDir other;
    // A plain file stands where the directory of the state file is needed, so opening anything
    // below it fails with "Not a directory".
    const std::string blocking = other.File("run");
    WriteBytes(blocking, "");
    const std::string path = blocking + "/run.json";
    CardStore cards(settingsPath);
    Service running(cards, sender, journal, clock, sync, path);
    WriteSettings(0, 1, 600);
    // The start succeeds although its state file cannot be written: the service runs on without
    // one.
    ASSERT_FALSE(running.Start(LoadStartupSettings(settingsPath)));
    clock.Advance(600);
    running.OnTimeChange(ClockChangeWatch::Change::ClockSet);  // starts a pass
    EXPECT_FALSE(std::filesystem::exists(path));

    // Only the obstacle is removed. The directory is not made here, so the file can appear only if
    // the service makes it when it next writes.
    std::filesystem::remove(blocking);
    running.PassCounted({0, 0, 0});
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(JsonAt(ReadBytes(path), "/lastPass/ended"));
    const std::vector<std::string> lines = LogLines();
    // Counts the lines holding a text. The log was not emptied after the start, so it covers the
    // failed writes at both the start and the pass, which together must give one message.
    const auto says = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(says("cannot write " + path + ": Not a directory; status will not see"), 1)
        << log.str();
    EXPECT_EQ(says("wrote " + path + " again"), 1) << log.str();
}

// The metrics file follows each event of the service: a sample's value after it.
TEST_F(ServiceTest, MetricsFileWrittenAfterEachEvent) {
    const std::string path = dir.File("lumochron.prom");
    service.Scheduler().requireSync = true;
    // Searches for a newline, the series and a space, so that a comment line or a longer series
    // name does not match. The value begins after those size + 2 characters and runs to the next
    // newline: with a 5-character series found at 10 and the next newline at 18, it is the one
    // character at 17.
    const auto sample = [&path](const std::string& series) -> std::string {
        const std::string text = ReadBytes(path);
        const std::size_t at = text.find("\n" + series + " ");
        return at == std::string::npos
                   ? "missing"
                   : text.substr(at + series.size() + 2,
                                 text.find('\n', at + 1) - at - series.size() - 2);
    };
    Start(2, 1, 30);
    EXPECT_EQ(sample("lumochron_mode{mode=\"ip\"}"), "1");
    EXPECT_EQ(sample("lumochron_interval_seconds"), "30");
    EXPECT_EQ(sample("lumochron_card_reach_ratio{address=\"10.78.0.2:5005\"}"), "0");

    service.OnTimeChange(ClockChangeWatch::Change::ClockSet);
    EXPECT_EQ(sample("lumochron_passes_total"), "1");
    EXPECT_EQ(sample("lumochron_time_jump_corrections_total{trigger=\"clock_step\"}"), "1");
    // Only the test clock moves, so the 2.5 s reported below is measured on it and not on real
    // time.
    clock.Advance(std::chrono::milliseconds(2500));
    service.PassCounted({0, 1, 0});
    EXPECT_EQ(sample("lumochron_pass_last_duration_seconds"), "2.5");
    EXPECT_EQ(sample("lumochron_pass_last_succeeded_cards"), "1");

    // The pass has ended by now, so the skip at the 30 s mark is due to the clock's state and not
    // to a pass under way.
    sync.state.synchronised = false;
    WakeAfter(30s);
    EXPECT_EQ(sample("lumochron_require_sync_skips_total"), "1");

    WriteSettings(1, 0, 60);
    service.RequestReload();
    EXPECT_EQ(sample("lumochron_mode{mode=\"broadcast\"}"), "1");
    EXPECT_EQ(sample("lumochron_config_last_reload_successful"), "1");
    // The new list has one card, and the series of the card that left must go from the file, not
    // stay with its last value.
    EXPECT_EQ(ReadBytes(path).find("10.78.0.2"), std::string::npos);
    WriteBytes(settingsPath, "\xFF\xFE[INIT]\n");
    service.RequestReload();
    EXPECT_EQ(sample("lumochron_config_last_reload_successful"), "0");

    // Synchronised again, since requireSync is still on and could otherwise hold the next
    // correction back.
    sync.state.synchronised = true;
    sender.broadcastsLeave = false;
    service.OnTimeChange(ClockChangeWatch::Change::OffsetChanged);
    WakeAfter(1000ms);
    EXPECT_EQ(sample("lumochron_time_jump_corrections_total{trigger=\"utc_offset\"}"), "1");
    // There was a single attempt and it failed: it counts among the broadcasts as well as among
    // the failures.
    EXPECT_EQ(sample("lumochron_broadcasts_total"), "1");
    EXPECT_EQ(sample("lumochron_broadcast_failures_total"), "1");
}

TEST(StatusTextTest, StateFilesThatSayNothingRunning) {
    // Accepts every process, so it is the text alone that makes each of these files count as no
    // run.
    const auto anyPid = [](long, std::uint64_t) { return true; };
    // Beyond text that is no JSON object, these have a pid given as a string, a missing or
    // negative start, an interval that is not a number and a card count that is a list. One field
    // of the wrong type rejects the whole file.
    for (const char* text :
         {"", "not json", "[]", "{}", R"({"pid":"12","processStart":5})", R"({"pid":12})",
          R"({"pid":12,"processStart":-5})", R"({"pid":12,"processStart":5,"intervalSeconds":"x"})",
          R"({"pid":12,"processStart":5,"lastPass":{"started":0,"cards":[]}})"}) {
        EXPECT_FALSE(RunStateText(text, anyPid)) << text;
    }
    // A last pass with a start and no end is one still under way.
    const std::string underWay =
        *RunStateText(R"({"pid":12,"processStart":5,"mode":"ip","intervalSeconds":60,)"
                      R"("lastPass":{"started":0,)"
                      R"("cards":7,"succeeded":2,"failed":0}})",
                      anyPid);
    EXPECT_NE(underWay.find("under way over 7 cards"), std::string::npos) << underWay;
}

// status --json: the clock always, the run's fields as numbers and Unix seconds while
// it runs, null for what has not happened; a file of another run, or none, is no run.
TEST(StatusTextTest, JsonForScripts) {
    const auto anyPid = [](long, std::uint64_t) { return true; };
    // The errors are in microseconds, the maximum first: 16000 becomes 0.016 s and 500 becomes
    // 0.0005 s in the JSON.
    const ClockSyncState clock{true, 16000, 500};
    const std::string running =
        StatusJson(R"({"pid":12,"processStart":5,"settings":"/etc/lumochron/Set.ini","mode":"ip",)"
                   R"("intervalSeconds":60,"requireSync":true,"lastPass":{"started":1715953509.5,)"
                   R"("ended":1715953511,"cards":3,"succeeded":2,"failed":1}})",
                   anyPid, clock);
    // Values are compared as JSON text, so strings keep their quotes. The duration is worked out
    // from the two stamps, 1715953511 less 1715953509.5, and the broadcast the file does not
    // mention comes out as null.
    const std::pair<const char*, const char*> fields[] = {
        {"/running", "true"},
        {"/clock/synchronised", "true"},
        {"/clock/estimatedErrorSeconds", "0.0005"},
        {"/clock/maxErrorSeconds", "0.016"},
        {"/pid", "12"},
        {"/settings", "\"/etc/lumochron/Set.ini\""},
        {"/mode", "\"ip\""},
        {"/intervalSeconds", "60"},
        {"/requireSync", "true"},
        {"/lastBroadcast", "null"},
        {"/lastPass/started", "1715953509.5"},
        {"/lastPass/durationSeconds", "1.5"},
        {"/lastPass/cards", "3"},
        {"/lastPass/succeeded", "2"},
        {"/lastPass/failed", "1"},
    };
    for (const auto& [pointer, value] : fields) {
        EXPECT_EQ(JsonAt(running, pointer), value) << pointer << " in " << running;
    }
    const std::string underWay =
        StatusJson(R"({"pid":12,"processStart":5,"mode":"broadcast","lastBroadcast":1715953509,)"
                   R"("lastPass":{"started":1715953500,"cards":3,"succeeded":0,"failed":0}})",
                   anyPid, clock);
    EXPECT_EQ(JsonAt(underWay, "/lastBroadcast"), "1715953509");
    EXPECT_EQ(JsonAt(underWay, "/lastPass/ended"), "null");
    EXPECT_EQ(JsonAt(underWay, "/lastPass/durationSeconds"), "null");
    EXPECT_EQ(JsonAt(StatusJson(R"({"pid":12,"processStart":5})", anyPid, clock), "/lastPass"),
              "null");

    for (const char* text : {"", "not json", R"({"pid":12,"processStart":5,"settings":7})"}) {
        const std::string stopped = StatusJson(text, anyPid, clock);
        EXPECT_EQ(JsonAt(stopped, "/running"), "false") << text;
        EXPECT_EQ(JsonAt(stopped, "/clock/synchronised"), "true") << text;
        // When nothing runs, the pid is left out altogether, unlike the nulls of a run for things
        // that have not happened yet.
        EXPECT_FALSE(JsonAt(stopped, "/pid")) << text;
    }
    EXPECT_EQ(JsonAt(StatusJson(R"({"pid":12,"processStart":5})",
                                [](long, std::uint64_t) { return false; }, clock),
                     "/running"),
              "false");
}

TEST(StatusTextTest, ClockLine) {
    // Microseconds shown as milliseconds with one decimal: 500 gives 0.5 and 16000 gives 16.0.
    // Large values stay in milliseconds, as the second case shows.
    EXPECT_EQ(ClockStateText({true, 16000, 500}),
              "PC clock: synchronised, estimated error 0.5 ms (at most 16.0 ms)");
    EXPECT_EQ(ClockStateText({false, 16000000, 1600000}),
              "PC clock: not synchronised, estimated error 1600.0 ms (at most 16000.0 ms)");
}

TEST(StatusTextTest, ClockLineInChinese) {
    SetLanguage(Language::Chinese);
    EXPECT_EQ(ClockStateText({false, 16000, 500}),
              "电脑时钟：未同步，估计误差 0.5 ms（最大 16.0 ms）");
    // Set back by hand, because these tests have no fixture to do it and the language would carry
    // over to the tests that follow.
    SetLanguage(Language::English);
}

}  // namespace
