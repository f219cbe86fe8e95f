/*
 * Runs automatic correction as a long-lived process, on its own or under a service manager.
 * RunLoop sets up the store, log, metrics, IP pass and Service, then repeats one cycle:
 * Service::OnWake fires the timers that are due, the loop sleeps until the next deadline, and the
 * stop, reload, result or clock event that ended the sleep is handled. The scheduler calls back
 * into Service, which sends, logs and counts. WriteState gathers the shared state into the state
 * file. Workers announce results by a posted wake, so these are handled on the loop's thread.
 */
#include "cli/Service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <sstream>

#include "base/FileIo.h"
#include "base/JournalStream.h"
#include "base/OpenFileLimit.h"
#include "base/Process.h"
#include "base/ProcessLock.h"
#include "base/ServiceHost.h"
#include "base/WakeSources.h"
#include "cli/CliContext.h"
#include "cli/InventoryWatch.h"
#include "cli/Metrics.h"
#include "cli/ReachLog.h"
#include "cli/RunState.h"
#include "cli/Verbs.h"
#include "correction/IpPass.h"
#include "correction/LanCorrections.h"
#include "discovery/Inventory.h"
#include "discovery/SeenMacs.h"
#include "link/LinkFailureText.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

// The duration is a double, so fractions are kept: 1500 ms after the epoch gives 1.5.
double UnixSeconds(Clock::TimePoint time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// The modes are compared after CorrectionModeAt, so two stored values that stand for the same mode
// count as equal. Reload relies on this to leave a running schedule untouched.
bool SameSchedule(const StartupSettings& a, const StartupSettings& b) {
    return CorrectionModeAt(a.CorrectMode) == CorrectionModeAt(b.CorrectMode) &&
           a.Timer == b.Timer && a.nSel == b.nSel;
}

// The journal's line when automatic correction starts (started) or a correction
// begins.
std::string JournalCorrectionText(CorrectionMode mode, bool started) {
    // Whatever is not Broadcast gets the IP texts, so callers must sort out None first, as Started
    // and CorrectionSent do.
    if (mode == CorrectionMode::Broadcast) {
        return LoadResString(started ? kMsgBroadcastWaitingLine : kMsgBroadcastSentLine);
    }
    return LoadResString(started ? kMsgIpWaitingLine : kMsgIpPassStartedLine);
}

}  // namespace

// A session without a log is dropped here, so a set m_service later means that lines go to it and
// not to the stream.
JournalLog::JournalLog(std::ostream& out, const Clock& clock, bool toJournal,
                       ServiceSession* service)
    : m_out(out),
      m_clock(clock),
      m_toJournal(toJournal),
      m_service(service != nullptr && service->HasLog() ? service : nullptr) {}

void JournalLog::Line(const std::string& text, LogPriority priority) {
    std::string line;
    for (const char c : text) {
        // Control characters become spaces so that one call stays one line: "A\nB" is logged as "A
        // B" and cannot start a second line without a prefix. The cast matters where char is
        // signed: the bytes of UTF-8 text from 0x80 up would otherwise be negative and be blanked
        // as well.
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    if (m_service != nullptr) {
        m_service->Log(static_cast<int>(priority), line);
        return;
    }
    std::string prefix;
    // journald takes a leading "<N>" as the line's priority and adds its own time, so the stamp is
    // written only for other outputs.
    if (m_toJournal) {
        prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
    } else {
        char stamp[32];
        const std::tm now = m_clock.LocalNow();
        // strftime returns the number of characters it wrote, which becomes the length of the
        // prefix. A stamp with a four-digit year has 20 characters, the last one a space, and fits
        // the buffer.
        prefix.assign(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &now));
    }
    m_out << prefix << line << std::endl;
}

// The process's start is read once, and is 0 when it cannot be read. It goes into the state file
// beside the pid because a pid alone may later belong to another process; the destructor compares
// both. The first tick is due one second after construction.
Service::Service(CardStore& store, CorrectionSender& sender, JournalLog& log, const Clock& clock,
                 const ClockSync& sync, std::string statePath, ServiceMetrics* metrics)
    : m_store(store),
      m_sender(sender),
      m_log(log),
      m_clock(clock),
      m_statePath(std::move(statePath)),
      m_stateNews(kFmtStateNotWritten),
      m_processStart(ProcessStartTicks(CurrentProcessId()).value_or(0)),
      m_scheduler(*this, *this, *this, clock, sync),
      m_clockWatch(clock),
      m_nextTick(std::chrono::steady_clock::now() + 1s),
      m_metrics(metrics) {}

Service::~Service() {
    if (!m_stateWritten) {
        return;
    }
    // Only while the file is still this run's: another may have taken the path since.
    const std::optional<std::string> text = ReadFileText(m_statePath);
    // Text that cannot be read as a state gives nothing, and the file is then left where it is.
    const std::optional<RunState> state = text ? ReadRunState(*text) : std::nullopt;
    if (state && state->pid == CurrentProcessId() && state->processStart == m_processStart) {
        std::remove(m_statePath.c_str());
    }
}

// Applies one change to the metrics and writes their file at once. Without metrics the change is
// not called, so callers need no check of their own; RunLoop passes null when no metrics file is
// named.
template <typename Change>
void Service::UpdateMetrics(Change change) {
    if (m_metrics == nullptr) {
        return;
    }
    change(*m_metrics);
    // A file that cannot be written, and its return, are both warnings: the second
    // ends what the first began.
    if (const std::optional<std::string> line = m_metrics->Write()) {
        m_log.Line(*line, LogPriority::Warning);
    }
}

// Puts a schedule into force, or returns the text of a warning when the interval is refused. The
// refusal comes back through m_refused during OnAutoCorrect, which is why the flag is cleared just
// before. A refused start leaves m_settings and the state file as they were, but the scheduler
// already has the new mode.
std::optional<std::string> Service::Start(const StartupSettings& settings) {
    m_scheduler.OnModeChange(CorrectionModeAt(settings.CorrectMode));
    // A unit outside 0 to 3 is passed on as -1, so 4 becomes -1.
    const int unit = settings.nSel >= 0 && settings.nSel <= 3 ? settings.nSel : -1;
    m_refused = false;
    m_scheduler.OnAutoCorrect(std::to_string(settings.Timer), unit);
    if (m_refused) {
        return LoadResString(kMsgIntervalTooShort);
    }
    m_settings = settings;
    WriteState();
    UpdateMetrics([this](ServiceMetrics& metrics) {
        // nReload is one second longer than the interval that is reported: 61 s is given as 60 s,
        // here and in WriteState.
        metrics.Schedule(m_scheduler.CorrectMode, m_scheduler.nReload - 1s);
    });
    return std::nullopt;
}

// The tick has a time at all times, so there is always a deadline, and the loop never sleeps
// without limit. The interval and the boundary count only while they are armed.
Service::SteadyTime Service::NextWake() const {
    SteadyTime wake = m_nextTick;
    if (m_interval.Due()) {
        wake = std::min(wake, *m_interval.Due());
    }
    if (m_boundary) {
        wake = std::min(wake, *m_boundary);
    }
    return wake;
}

// Fires whatever is due at now; a call with nothing due does nothing. A tick due at 10.000 s and
// handled at 10.002 s is next due at 11.000 s, so small delays do not add up. Handled at 14.500 s,
// it is next due at 14.501 s.
void Service::OnWake(SteadyTime now) {
    if (now >= m_nextTick) {
        m_scheduler.OnTick();
        CheckClock();
        // After a stall the tick goes on from now; missed ticks are not replayed.
        m_nextTick = std::max(m_nextTick + 1s, now + 1ms);
    }
    if (m_interval.Fire(now)) {
        m_scheduler.OnIntervalTimer();
    }
    if (m_boundary && now >= *m_boundary) {
        // Cleared before the call, because the scheduler may arm the next boundary from within it;
        // clearing afterwards would lose that one.
        m_boundary.reset();
        m_scheduler.OnBoundaryTimer();
    }
}

void Service::Ticked(const std::tm&, std::optional<std::chrono::seconds>, bool synchronised) {
    // Only a change of the synchronised state is logged, not its value at each tick.
    if (synchronised != m_synchronised) {
        m_synchronised = synchronised;
        m_log.Line(LoadResString(synchronised ? kMsgClockSynchronised : kMsgClockUnsynchronised),
                   synchronised ? LogPriority::Notice : LogPriority::Warning);
    }
}

// Without a mode nothing is ever sent: the start says so once, and the intervals and
// clock changes that would correct say nothing of a correction.
void Service::Started(CorrectionMode mode) {
    if (mode == CorrectionMode::None) {
        m_log.Line(LoadResString(kMsgNothingSent), LogPriority::Notice);
        return;
    }
    m_log.Line(JournalCorrectionText(mode, true));
}

void Service::Stopped() {
    m_log.Line(LoadResString(kMsgCorrectionStoppedLine));
}

void Service::CorrectionSent(CorrectionMode mode) {
    if (mode != CorrectionMode::None) {
        m_log.Line(JournalCorrectionText(mode, false));
    }
}

// The service has no Timing Test: only a clock it requires to be synchronised
// skips a correction.
void Service::Skipped(SkipReason reason) {
    if (reason == SkipReason::ClockUnsynchronised) {
        m_log.Line(LoadResString(kMsgSkippedUnsynchronised), LogPriority::Warning);
        UpdateMetrics([](ServiceMetrics& metrics) { metrics.SkippedUnsynchronised(); });
    }
}

void Service::ArmIntervalTimer(std::chrono::milliseconds period) {
    // The deadlines are on the steady clock, so setting the system's time does not move them.
    m_interval.Arm(std::chrono::steady_clock::now(), period);
}

void Service::ArmBoundaryTimer(std::chrono::milliseconds delay) {
    // There is one boundary at most: a new delay replaces the one still waiting.
    m_boundary = std::chrono::steady_clock::now() + delay;
}

// Called at each tick and when the clock's descriptor wakes the loop, so a change is looked for
// about once a second even if the descriptor reports nothing.
void Service::CheckClock() {
    OnTimeChange(m_clockWatch.Check());
}

void Service::OnTimeChange(ClockChangeWatch::Change change) {
    if (change == ClockChangeWatch::Change::None) {
        return;
    }
    // A broadcast waiting for its second waits for the new one either way.
    m_scheduler.OnTimeJump(change);
}

void Service::BroadcastNotSent() {
    m_log.Line(LoadResString(kMsgBroadcastNotSent), LogPriority::Warning);
}

void Service::ClockStepped(ClockChangeWatch::Change change, bool corrected) {
    const std::string why = LoadResString(
        change == ClockChangeWatch::Change::ClockSet ? kMsgClockWasSet : kMsgUtcOffsetChanged);
    // Without a mode nothing was sent, so only the cause is logged and no correction is counted.
    if (corrected && m_scheduler.CorrectMode == CorrectionMode::None) {
        m_log.Line(why, LogPriority::Notice);
        return;
    }
    m_log.Line(FormatText(corrected ? kFmtCorrectedAtOnce : kFmtCorrectionUnderWay, why),
               LogPriority::Notice);
    // A correction that was already under way is logged but not counted as a new one.
    if (corrected) {
        UpdateMetrics([change](ServiceMetrics& metrics) {
            metrics.Recorrected(change == ClockChangeWatch::Change::ClockSet
                                    ? ServiceMetrics::Trigger::ClockStep
                                    : ServiceMetrics::Trigger::UtcOffset);
        });
    }
}

// The request is kept as a flag, so several requests during one pass lead to a single reload. The
// loop calls ReloadWhenIdle after it has handled results, and that carries out a request that had
// to wait.
void Service::RequestReload() {
    m_reloadWanted = true;
    if (m_sender.PassUnderWay()) {
        m_log.Line(FormatText(kFmtReloadWaits, m_store.Path()));
        return;
    }
    ReloadWhenIdle();
}

void Service::ReloadWhenIdle() {
    if (!m_reloadWanted || m_sender.PassUnderWay()) {
        return;
    }
    m_reloadWanted = false;
    Reload();
}

void Service::Reload() {
    // The list is loaded into a second store, so a failed load leaves the cards in use as they
    // are.
    CardStore fresh(m_store.Path());
    if (const std::optional<LoadFailure> failure = fresh.LoadCardList()) {
        m_log.Line(FormatText(kFmtNotReloaded, m_store.Path(), CardListReason(*failure),
                              static_cast<int>(m_store.Count())),
                   LogPriority::Warning);
        UpdateMetrics([](ServiceMetrics& metrics) { metrics.Loaded(false); });
        return;
    }
    // No pass is under way: nothing refers to the records of the old list. The
    // outcome of the last pass stays with the pass.
    m_store = std::move(fresh);
    m_log.Line(FormatText(kFmtReloaded, m_store.Path(), static_cast<int>(m_store.Count())),
               LogPriority::Notice);
    UpdateMetrics([](ServiceMetrics& metrics) { metrics.Loaded(true); });

    const StartupSettings settings = LoadStartupSettings(m_store.Path());
    // The new cards are in use by now; with an unchanged schedule the timers run on, and the
    // reload does not shift the next correction.
    if (SameSchedule(settings, m_settings)) {
        return;
    }
    const StartupSettings old = m_settings;
    m_scheduler.OnAutoCorrect("", -1);  // stops
    // m_settings changes only in a start that succeeds, so old is a schedule that was accepted
    // before. Starting it again restores the mode and interval that the refused attempt had
    // disturbed.
    if (const std::optional<std::string> warning = Start(settings)) {
        m_log.Line(FormatText(kFmtIntervalKept, *warning), LogPriority::Warning);
        Start(old);
    }
}

// Takes the counts as a pass goes on. They are stored even while cards are still being corrected,
// so that a state written in between, after a search for example, shows how far the pass has come.
// The pass has ended once correcting is 0.
void Service::PassCounted(const PassCounts& counts) {
    m_passCounts = counts;
    if (counts.correcting > 0) {
        return;
    }
    m_log.Line(FormatText(kFmtPassEndedLine, static_cast<int>(counts.succeeded + counts.failed),
                          static_cast<int>(counts.succeeded), static_cast<int>(counts.failed)));
    // The end time and the outcomes must be set before WriteState, which puts both into the file.
    m_passEnd = m_clock.Now();
    if (m_lists != nullptr) {
        m_outcomes = PassOutcomes(*m_lists, m_store);
    }
    WriteState();
    UpdateMetrics([&counts](ServiceMetrics& metrics) { metrics.PassEnded(counts); });
    // The history is saved once per pass, while the metrics file is written at each change.
    if (m_metrics != nullptr) {
        if (const std::optional<std::string> line = m_metrics->SaveHistory()) {
            m_log.Line(*line, LogPriority::Warning);
        }
    }
}

bool Service::SendBroadcastTime() {
    // A broadcast that failed is counted in the metrics but leaves m_lastBroadcast alone, so the
    // state file goes on naming the last one that was sent.
    const bool sent = m_sender.SendBroadcastTime();
    UpdateMetrics([sent](ServiceMetrics& metrics) { metrics.Broadcast(sent); });
    if (!sent) {
        return false;
    }
    m_lastBroadcast = m_clock.Now();
    WriteState();
    return true;
}

void Service::StartIpPass() {
    // The old pass is cleared before the new one starts. With an empty card list PassCounted may
    // run inside StartIpPass and set the end and the outcomes; clearing them afterwards would make
    // the ended pass look unfinished.
    m_passStart = m_clock.Now();
    m_passEnd.reset();
    m_outcomes.clear();
    UpdateMetrics([](ServiceMetrics& metrics) { metrics.PassStarted(); });
    m_sender.StartIpPass();  // an empty card list ends the pass at once
    WriteState();
}

void Service::SetInventory(RunState::Inventory inventory) {
    m_inventory = std::move(inventory);
    WriteState();
}

void Service::WriteState() {
    std::optional<RunState::Pass> pass;
    // Until the first pass starts there is none in the state. The number of cards is the sum of
    // the three counts: 3 under way, 5 succeeded and 2 failed give 10.
    if (m_passStart) {
        pass = RunState::Pass{
            .started = UnixSeconds(*m_passStart),
            .ended = m_passEnd ? std::optional(UnixSeconds(*m_passEnd)) : std::nullopt,
            .cards = static_cast<std::int64_t>(m_passCounts.correcting + m_passCounts.succeeded +
                                               m_passCounts.failed),
            .succeeded = static_cast<std::int64_t>(m_passCounts.succeeded),
            .failed = static_cast<std::int64_t>(m_passCounts.failed),
            .results = m_outcomes};
    }
    const RunState state{.pid = CurrentProcessId(),
                         .processStart = m_processStart,
                         .settings = m_store.Path(),
                         .mode = ModeName(m_scheduler.CorrectMode),
                         .intervalSeconds = (m_scheduler.nReload - 1s).count(),
                         .requireSync = m_scheduler.requireSync,
                         .lastBroadcast = m_lastBroadcast
                                              ? std::optional(UnixSeconds(*m_lastBroadcast))
                                              : std::nullopt,
                         .lastPass = pass,
                         .inventory = m_inventory};
    const std::string text = RunStateFileText(state);
    // A write that failed (a full disk) is tried again at the next change; the log
    // says when it fails and when it works again, not at every change.
    const std::optional<std::string> news = m_stateNews.After(
        ReplaceFile(m_statePath, [&text]() -> std::optional<std::string> { return text; }),
        m_statePath);
    if (news) {
        m_log.Line(*news, m_stateNews.Failing() ? LogPriority::Warning : LogPriority::Notice);
    }
    // Set by the first write that works and not cleared by a later failure, as there is then a
    // file for the destructor to remove.
    if (!m_stateNews.Failing()) {
        m_stateWritten = true;
    }
}

namespace {

// run's work, for a service of the service manager when there is a session.
int RunLoop(CliContext& context, const CorrectOptions& options, ServiceSession* session) {
    if (!SettingsFileThere(context)) {
        return kExitFailure;
    }
    // The stop and reload requests are taken before any worker starts, which then
    // leaves them to this thread.
    WakeSources wake;
    // What ends run before its loop goes to standard error, as an error where that
    // is journald's stream.
    const auto fail = [&context](const std::string& text) {
        context.err << (IsJournalStream(kStandardError) ? "<3>" : "") << "lumochron-cli: " << text
                    << std::endl;
        return kExitFailure;
    };
    if (!wake.Ready()) {
        return fail(LoadResString(kMsgNoServiceLoop));
    }
    RaiseOpenFileLimit();

    CardStore store(context.settingsPath);
    JournalLog log(context.out, Clock::System(), IsJournalStream(kStandardOutput), session);
    ServiceMetrics metrics(options.metricsFile, store, Clock::System(), LUMO_VERSION);
    const std::optional<LoadFailure> failure = store.LoadCardList();
    // Only an unreadable file ends the run here. Any other failure to load is kept, logged once
    // the lock is settled, and the run goes on.
    if (failure && failure->unreadable) {
        return fail(*failure->unreadable);
    }
    // One run of a user at a time, before anything is written: a second would take
    // the first's state file, metrics and history.
    const std::string statePath = session != nullptr ? SystemStatePath() : DefaultStatePath();
    const std::string lockPath = RunLockPath(statePath);
    ProcessLock lock;
    const ProcessLock::Outcome locked = lock.Take(lockPath);
    if (locked == ProcessLock::Outcome::HeldByAnother) {
        // The result of fail is dropped, because this case has an exit code of its own. A holder
        // that is not known is shown as "?".
        fail(FormatText(kFmtRunAlreadyRunning,
                        lock.Holder() ? std::to_string(*lock.Holder()) : std::string("?"),
                        lockPath));
        return kExitAlreadyRunning;
    }
    // When the lock cannot be taken for some other reason, the run goes on without it and only
    // warns.
    if (locked == ProcessLock::Outcome::Failed) {
        log.Line(FormatText(kFmtRunNotLocked, lock.Error()), LogPriority::Warning);
    }
    if (failure) {
        log.Line(FormatText(kFmtCardListNotLoaded, store.Path(), CardListReason(*failure)),
                 LogPriority::Error);
    }
    metrics.Loaded(!failure);
    if (const std::optional<std::string> history = CardHistoryPath()) {
        if (const std::optional<std::string> line = metrics.KeepHistory(*history)) {
            log.Line(*line, LogPriority::Warning);
        }
    }
    // The pass's callback uses wake, which is declared earlier and so destroyed later. The same
    // order keeps the store and the log alive for the objects below that refer to them.
    IpPass pass(store, [&wake] { wake.Post(); });
    pass.SetAligned(!options.noAlign);
    pass.KeepPaceIn(PaceFile::OfThisUser());
    // A card that stops answering is a warning; one that answers again, a notice.
    const ReachLog reach(pass, store, [&log](const std::string& line, bool succeeded) {
        log.Line(line, succeeded ? LogPriority::Notice : LogPriority::Warning);
    });
    pass.AddResultListener([&metrics, &log, &pass](const CorrectResult& result) {
        if (result.outcome == kOutcomeCountsOnly) {
            return;
        }
        // Each card result goes into the metrics; what follows concerns only cards that needed a
        // second try.
        metrics.CardResult(result.card, result.outcome == kOutcomeSucceeded, result.skipped);
        if (result.secondTry == SecondTry::None) {
            return;
        }
        metrics.SecondTry(result.secondTry);
        // A failure's why is in its reach line; a card set at a second try has its own.
        if (result.outcome == kOutcomeSucceeded) {
            // The last entry is this card's, as its success has just moved it to the end of the
            // list.
            log.Line(FormatText(kFmtCardSucceededLater, pass.Status().Succeeded().back().ipAddress,
                                SecondTryText(result.secondTry)),
                     LogPriority::Notice);
        }
    });
    LanCorrections sender(pass);
    Service running(store, sender, log, Clock::System(), ClockSync::System(), statePath,
                    options.metricsFile.empty() ? nullptr : &metrics);
    // The observer, the status lists and the options are set before Start, which starts the
    // scheduler and writes the first state; requireSync is part of that state.
    pass.AddObserver(running);
    running.ReportCardsOf(pass.Status());
    running.Scheduler().aligned = !options.noAlign;
    running.Scheduler().requireSync = options.requireSync;
    if (const std::optional<std::string> warning =
            running.Start(LoadStartupSettings(context.settingsPath))) {
        return fail(*warning);
    }
    const std::optional<std::chrono::seconds> inventoryInterval =
        InventoryInterval(options.inventorySeconds, context.settingsPath);
    // No value means that the interval is too short and ends the run, while 0 means that no
    // searches are made.
    if (!inventoryInterval) {
        return fail(LoadResString(kMsgInventoryIntervalShort));
    }
    Inventory inventory;
    std::optional<InventoryWatch> inventoryWatch;
    if (inventoryInterval->count() > 0) {
        inventoryWatch.emplace(
            [&context](const std::atomic<bool>& stop) {
                return SearchWithSettings(context.settingsPath, &stop);
            },
            *inventoryInterval, [&wake] { wake.Post(); });
    }
    // A search ended: its changes go to the journal, the inventory to the metrics.
    const auto takeInventory = [&] {
        std::optional<SearchOutcome> outcome = inventoryWatch->Take();
        // Card results and ended searches share the same posted wake, so there is often no search
        // to take.
        if (!outcome) {
            return;
        }
        MarkFoundCards(outcome->cards, store);
        for (const InventoryChange& change : inventory.Take(outcome->cards, store)) {
            log.Line(change.line, change.warning ? LogPriority::Warning : LogPriority::Notice);
        }
        InventoryFigures figures{true, 0, {}, {}};
        const auto counts = inventory.Counts();
        std::copy(counts.begin(), counts.end(), figures.counts.begin());
        for (const InventoryEntry& entry : inventory.Entries()) {
            figures.cards.push_back({entry.address, InventoryStateWord(entry.state)});
        }
        metrics.Inventory(std::move(figures));
        RunState::Inventory kept{UnixSeconds(Clock::System().Now()), {}};
        for (const InventoryEntry& entry : inventory.Entries()) {
            kept.cards.push_back(
                {entry.address, entry.name, InventoryStateWord(entry.state), entry.mac});
        }
        // This also writes the state file, with the time at which the result was taken as the time
        // of the search.
        running.SetInventory(std::move(kept));
        if (!options.metricsFile.empty()) {
            if (const std::optional<std::string> line = metrics.Write()) {
                log.Line(*line, LogPriority::Warning);
            }
        }
    };
    if (session != nullptr) {
        session->Running();
    }

    for (;;) {
        running.OnWake(std::chrono::steady_clock::now());
        // Rounded up, as a wait cut short would wake the loop before the deadline: with 0.4 ms
        // left, rounding down gives 0 ms, and the loop would spin until the time had come.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            running.NextWake() - std::chrono::steady_clock::now());
        const WakeSources::Woken woken = wake.Wait(wait, running.ClockFd());
        // A stop is looked at first, so a reload that came with it is not carried out; results
        // still waiting are taken by the loop after this one.
        if (woken.stop) {
            break;
        }
        if (woken.reload) {
            running.RequestReload();
        }
        if (woken.posted) {
            // Results come before the reload: the last one ends the pass, and a reload that waited
            // for it can then run in the same round.
            pass.HandleResults();
            running.ReloadWhenIdle();
            if (inventoryWatch) {
                takeInventory();
            }
        }
        if (woken.watched) {
            running.CheckClock();
        }
    }
    // Let the workers of a pass under way report (each ends within a few seconds),
    // so that none is still running while the program ends.
    const SteadyTime giveUp = std::chrono::steady_clock::now() + 5s;
    while (pass.PassUnderWay() && std::chrono::steady_clock::now() < giveUp) {
        // The short wait lets the time limit be checked about every 100 ms. Results go through the
        // usual handling, so a pass that still ends here is logged and written like any other.
        if (const std::optional<CorrectResult> result = pass.Results().WaitTake(100ms)) {
            pass.OnCorrectResult(*result);
        }
    }
    // On return Service is destroyed before the lock is, so the state file is removed while this
    // run still holds the lock.
    return kExitOk;
}

}  // namespace

int RunService(CliContext& context, const CorrectOptions& options) {
    if (options.serviceName.empty()) {
        return RunLoop(context, options, nullptr);
    }
    std::string notHosted;
    const std::optional<int> code = RunAsService(
        options.serviceName,
        [&context, &options](ServiceSession& session) {
            // What run says on standard error, which a service started by the
            // manager has not, goes to the service's log as errors.
            std::ostringstream err;
            CliContext hosted{.settingsPath = context.settingsPath,
                              .out = context.out,
                              .err = session.HasLog() ? err : context.err,
                              .settingsNamed = context.settingsNamed};
            const int exitCode = RunLoop(hosted, options, &session);
            std::istringstream lines(err.str());
            for (std::string line; std::getline(lines, line);) {
                session.Log(static_cast<int>(LogPriority::Error), line);
            }
            return exitCode;
        },
        notHosted);
    // No code means that RunLoop was not run as a service; notHosted then holds the reason for the
    // message.
    if (!code) {
        context.err << "lumochron-cli: "
                    << FormatText(kFmtNotStartedAsService, options.serviceName, options.serviceName,
                                  notHosted)
                    << std::endl;
        return kExitUsage;
    }
    return *code;
}
