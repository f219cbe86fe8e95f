#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "cardlist/StartupSettings.h"
#include "cli/RunState.h"
#include "cli/WriteNews.h"
#include "correction/ClockChangeWatch.h"
#include "correction/ClockSync.h"
#include "correction/CorrectionScheduler.h"
#include "correction/IntervalDeadline.h"
#include "link/Clock.h"

class ServiceMetrics;
class ServiceSession;

// How much a journal line matters, as syslog numbers it.
enum class LogPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// Writes one line per event for a journal: the text with any line break or control
// character turned into a blank, a newline. No colour, no carriage return. Where the
// output is journald's own stream, each line starts with its priority as "<N>",
// which journald takes from it, and carries no timestamp (the journal keeps its
// own); elsewhere (a terminal, a file) it starts with the local date and time. For a
// service whose manager keeps a log of its own (the Windows event log), each line goes
// there instead, with its priority and without a timestamp.
class JournalLog {
public:
    JournalLog(std::ostream& out, const Clock& clock, bool toJournal = false,
               ServiceSession* service = nullptr);
    void Line(const std::string& text, LogPriority priority = LogPriority::Info);

private:
    std::ostream& m_out;
    const Clock& m_clock;
    const bool m_toJournal;
    ServiceSession* const m_service;  // when it has a log of its own
};

// What `run` does between its waits: the correction scheduler in the mode and at the
// interval of the settings file, its events and those of the IP pass as journal
// lines, a correction at once when the PC's time jumps, the settings file read again
// on request, and the state file that `status` reads. RunService's loop waits for
// NextWake, the clock watch's Fd and its signals, and calls the matching handlers;
// the IP pass tells it its counts (IpPass::AddObserver).
class Service : public CorrectionEvents, private SchedulerTimers, private CorrectionSender {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // sender makes the corrections over the cards of store (the store the sender's
    // IP pass works on). With metrics, tells them of every event and has them written
    // after each; a failed write is logged once, and once more when it works again.
    // Nothing happens before Start.
    Service(CardStore& store, CorrectionSender& sender, JournalLog& log, const Clock& clock,
            const ClockSync& sync, std::string statePath, ServiceMetrics* metrics = nullptr);
    // Removes the state file it wrote: this run is over.
    ~Service() override;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Starts automatic correction in the mode and at the interval of the settings; the
    // text of the warning when the interval is under 10 seconds (then nothing runs).
    std::optional<std::string> Start(const StartupSettings& settings);
    CorrectionScheduler& Scheduler() { return m_scheduler; }

    // When the loop must call OnWake next.
    SteadyTime NextWake() const;
    // The once-a-second tick (which also looks for a new UTC offset), the interval and
    // the broadcast's boundary, whichever are due at now. An interval missed by a
    // stalled loop fires once, and the next one counts from now.
    void OnWake(SteadyTime now);

    // The inventory after a search, for the state file.
    void SetInventory(RunState::Inventory inventory);

    // Readable when the wall clock has been set; then call CheckClock.
    int ClockFd() const { return m_clockWatch.Fd(); }
    void CheckClock();
    // The PC's time jumped: logs why and corrects at once, unless a correction is
    // under way.
    void OnTimeChange(ClockChangeWatch::Change change);

    // SIGHUP: reads the settings file again, at once or, while a pass is under way,
    // once it has ended (ReloadWhenIdle). A card list that fails to load keeps the
    // old one, an interval under 10 seconds the old interval; the log says so.
    void RequestReload();
    void ReloadWhenIdle();

    // CorrectionEvents, as journal lines. The counts of the IP pass are logged once
    // the pass has ended; the clock's state when it changes.
    void Ticked(const std::tm& now, std::optional<std::chrono::seconds> left,
                bool synchronised) override;
    void Started(CorrectionMode mode) override;
    void Stopped() override;
    void IntervalRefused() override { m_refused = true; }
    void CorrectionSent(CorrectionMode mode) override;
    void Skipped(SkipReason reason) override;
    void BroadcastNotSent() override;
    void ClockStepped(ClockChangeWatch::Change change, bool corrected) override;
    void PassCounted(const PassCounts& counts) override;

    // The status lists of the pass the sender makes, whose results at the end of each
    // pass the state file gives card by card.
    void ReportCardsOf(const StatusLists& lists) { m_lists = &lists; }

private:
    // SchedulerTimers: deadlines of the loop.
    void ArmIntervalTimer(std::chrono::milliseconds period) override;
    void DisarmIntervalTimer() override { m_interval.Disarm(); }
    void ArmBoundaryTimer(std::chrono::milliseconds delay) override;

    // CorrectionSender: the real sender, and the time of each correction noted for
    // the state file.
    bool SendBroadcastTime() override;
    void StartIpPass() override;
    bool PassUnderWay() const override { return m_sender.PassUnderWay(); }

    void Reload();
    void WriteState();
    // Tells the metrics of an event (change is called with them) and writes them.
    template <typename Change>
    void UpdateMetrics(Change change);

    CardStore& m_store;
    CorrectionSender& m_sender;
    JournalLog& m_log;
    const Clock& m_clock;
    const std::string m_statePath;
    WriteNews m_stateNews;               // of the state file
    const std::uint64_t m_processStart;  // of this process, for the state file
    CorrectionScheduler m_scheduler;
    ClockChangeWatch m_clockWatch;
    StartupSettings m_settings;
    IntervalDeadline m_interval;
    std::optional<SteadyTime> m_boundary;
    SteadyTime m_nextTick;
    bool m_refused = false;  // the interval of the last start was too short
    bool m_synchronised = true;
    bool m_reloadWanted = false;
    bool m_stateWritten = false;
    // The last correction, for the state file.
    std::optional<Clock::TimePoint> m_lastBroadcast;
    std::optional<Clock::TimePoint> m_passStart;
    std::optional<Clock::TimePoint> m_passEnd;
    PassCounts m_passCounts;  // of the last pass, as far as it has come
    const StatusLists* m_lists = nullptr;
    std::vector<CardOutcome> m_outcomes;  // of the last pass, once it has ended
    ServiceMetrics* const m_metrics;
    std::optional<RunState::Inventory> m_inventory;
};
