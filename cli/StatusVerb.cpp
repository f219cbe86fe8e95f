/*
 * Reports whether a run is going on, from the state file a run leaves behind, as text lines or as
 * one JSON object. RunStatus lists the state files to look at, ChooseState reads them in order and
 * settles on one, and the text it returns is then passed on to RunStateText or StatusJson. Both
 * accept it only through RunningState, which wants text that parses and a process that still runs,
 * so the file of a run that has died counts as no run. The process check and the clock state are
 * passed in as arguments, so those two functions ask the system for neither.
 */
#include "cli/StatusVerb.h"
#include "cardlist/CardName.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <ostream>

#include "base/FileIo.h"
#include "base/Process.h"
#include "base/SystemTime.h"
#include "cli/CliContext.h"
#include "cli/RunState.h"
#include "cli/Verbs.h"
#include "link/LinkFailureText.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// One decimal is kept: 1530 microseconds become "1.5 ms". The buffer has room for the largest
// 64-bit value, which takes about 21 characters.
std::string Milliseconds(long microseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(microseconds) / 1000.0);
    return text;
}

// The fraction of the second is cut off, not rounded. The text of a four-digit year is 19
// characters long; strftime returns 0 when a result does not fit, which would give an empty string
// here.
std::string LocalTime(double unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    const std::tm local = LocalTimeAt(seconds);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

// It runs as this user or another (the system unit's own): /proc shows every user's.
bool ProcessRuns(long pid, std::uint64_t startTicks) {
    // The pid alone is not enough, as the system may give it to a new process once the run has
    // ended; the start time tells the two apart.
    return ProcessStartTicks(pid) == startTicks;
}

// The state file's state when it is one of a run whose process runs.
std::optional<RunState> RunningState(const std::string& stateText, const ProcessCheck& isRunning) {
    // Unreadable text and an ended process give the same nullopt; a caller that has to tell them
    // apart asks StateDamaged as well.
    std::optional<RunState> state = ReadRunState(stateText);
    if (!state || !isRunning(state->pid, state->processStart)) {
        return std::nullopt;
    }
    return state;
}

// A time of the state file as JSON: null when it is not there; a whole number of
// seconds without a fraction.
nlohmann::json TimeJson(std::optional<double> time) {
    if (!time) {
        return nullptr;
    }
    const auto whole = static_cast<std::int64_t>(*time);
    // 12.0 survives the round trip through the integer and is written as 12; 12.5 becomes 12,
    // differs, and stays 12.5.
    return static_cast<double>(whole) == *time ? nlohmann::json(whole) : nlohmann::json(*time);
}

}  // namespace

int RunStatus(CliContext& context, const StatusOptions& options) {
    // Without a choice: this user's run when one runs, else the system service's.
    std::vector<StateSource> sources;
    // Both tests are on "not the other one", so without a choice both files are listed. The user's
    // must come first, because ChooseState stops at the first one with a live run.
    if (options.scope != StatusScope::System) {
        sources.push_back({UserStatePath(), false});
    }
    if (options.scope != StatusScope::User) {
        sources.push_back({SystemStatePath(), true});
    }
    const auto [source, text] = ChooseState(sources, ProcessRuns);
    const bool damaged = text && StateDamaged(*text);
    if (options.json) {
        // A file that could not be read becomes empty text, which does not count as damaged: the
        // JSON then says running false and has no error field.
        const std::string state = text.value_or("");
        context.out << StatusJson(state, ProcessRuns, ClockSync::System().Read(), source) << "\n";
        // Goes to the error stream, so that the output stays a single JSON document.
        if (damaged) {
            context.err << "lumochron-cli: " << FormatText(kFmtStateDamaged, source.path) << "\n";
        }
        // The exit code follows the same condition as the JSON's running field: both depend on
        // RunningState.
        return RunStateText(state, ProcessRuns) ? kExitOk : kExitFailure;
    }
    context.out << ClockStateText(ClockSync::System().Read()) << "\n"
                << FormatText(source.system ? kFmtSystemState : kFmtUserState, source.path) << "\n";
    if (!text) {
        context.out << FormatText(kFmtStateUnreadable, source.path) << "\n";
        return kExitFailure;
    }
    // Has to come before RunStateText, which would report a damaged file as a run that is not
    // running.
    if (damaged) {
        context.err << "lumochron-cli: " << FormatText(kFmtStateDamaged, source.path) << "\n";
        return kExitFailure;
    }
    const std::optional<std::string> run = RunStateText(*text, ProcessRuns);
    if (!run) {
        context.out << LoadResString(kMsgRunNotRunning) << "\n";
        return kExitFailure;
    }
    context.out << *run;
    return kExitOk;
}

// When no source has a live run, the last one tried is returned with whatever text it had. With
// both files listed, the messages then name the system's.
ChosenState ChooseState(const std::vector<StateSource>& sources, const ProcessCheck& isRunning) {
    ChosenState chosen;
    for (const StateSource& source : sources) {
        chosen = {source, ReadFileText(source.path)};
        if (chosen.text && RunStateText(*chosen.text, isRunning)) {
            break;
        }
    }
    return chosen;
}

// Empty text means there is nothing to read, not that it is broken.
bool StateDamaged(const std::string& stateText) {
    return !stateText.empty() && !ReadRunState(stateText);
}

std::string ClockStateText(const ClockSyncState& state) {
    return FormatText(kFmtClockState,
                      LoadResString(state.synchronised ? kMsgSynchronised : kMsgNotSynchronised),
                      Milliseconds(state.estimatedErrorUs), Milliseconds(state.maxErrorUs));
}

// Gives nullopt when there is no live run; otherwise each line ends with a newline, so the caller
// adds none.
std::optional<std::string> RunStateText(const std::string& stateText,
                                        const ProcessCheck& isRunning) {
    const std::optional<RunState> state = RunningState(stateText, isRunning);
    if (!state) {
        return std::nullopt;
    }
    std::string text =
        FormatText(kFmtRunRunning, static_cast<int>(state->pid),
                   LoadResString(state->mode == "ip"          ? kMsgModeIp
                                 : state->mode == "broadcast" ? kMsgModeBroadcast
                                                              : kMsgModeNone),
                   static_cast<int>(state->intervalSeconds),
                   state->requireSync ? LoadResString(kMsgOnlySynchronised) : "", state->settings) +
        "\n";
    if (state->lastBroadcast) {
        text += FormatText(kFmtLastBroadcast, LocalTime(*state->lastBroadcast)) + "\n";
    }
    if (const std::optional<RunState::Pass>& pass = state->lastPass) {
        const std::string started = LocalTime(pass->started);
        const int cards = static_cast<int>(pass->cards);
        // A pass without an end time is still under way, so it has no duration and its results are
        // left out.
        if (pass->ended) {
            char took[32];
            std::snprintf(took, sizeof took, "%.1f", *pass->ended - pass->started);
            text += FormatText(kFmtLastPassEnded, started, took, cards,
                               static_cast<int>(pass->succeeded), static_cast<int>(pass->failed)) +
                    "\n";
            // The cards that did not take the time, and why.
            for (const CardOutcome& outcome : pass->results) {
                if (!outcome.succeeded) {
                    text += "  " +
                            FormatText(kFmtCardFailedWhy,
                                       outcome.address + ":" + std::to_string(outcome.port),
                                       LinkFailureText(outcome.failure)) +
                            "\n";
                }
            }
        } else {
            text += FormatText(kFmtLastPassUnderWay, started, cards) + "\n";
        }
    }
    if (const std::optional<RunState::Inventory>& inventory = state->inventory) {
        // counts, kStates and the arguments of FormatText below share one order and must change
        // together. Two cards "found" and one "clash" give 2, 0, 0, 1, 0. A state outside the five
        // is not counted, but is still listed by name further down.
        int counts[5] = {};
        static constexpr const char* kStates[] = {"found", "missing", "unlisted", "clash",
                                                  "replaced"};
        for (const RunState::InventoryCard& card : inventory->cards) {
            for (int i = 0; i < 5; ++i) {
                counts[i] += card.state == kStates[i] ? 1 : 0;
            }
        }
        text += FormatText(kFmtInventoryStatus, LocalTime(inventory->searched), counts[0],
                           counts[1], counts[2], counts[3], counts[4]) +
                "\n";
        // Every card that is not as the list says, with its state.
        for (const RunState::InventoryCard& card : inventory->cards) {
            if (card.state != "found") {
                text += "  " + CardWithName(card.address, card.name) + ": " + card.state + "\n";
            }
        }
    }
    return text;
}

std::string StatusJson(const std::string& stateText, const ProcessCheck& isRunning,
                       const ClockSyncState& clock, const StateSource& source) {
    // These fields are there whether or not a run is found. Errors are turned from microseconds
    // into seconds: 1530 becomes 0.00153.
    nlohmann::json status = {
        {"schema", kStatusJsonSchema},
        {"clock",
         {{"synchronised", clock.synchronised},
          {"estimatedErrorSeconds", static_cast<double>(clock.estimatedErrorUs) / 1e6},
          {"maxErrorSeconds", static_cast<double>(clock.maxErrorUs) / 1e6}}},
        {"stateFile", source.path.empty() ? nlohmann::json() : nlohmann::json(source.path)},
        {"service", source.system ? "system" : "user"},
        {"running", false}};
    // Damaged text also fails in RunningState, so an error field always comes with running false.
    if (StateDamaged(stateText)) {
        status["error"] = FormatText(kFmtStateDamaged, source.path);
    }
    const std::optional<RunState> state = RunningState(stateText, isRunning);
    if (!state) {
        return status.dump();
    }
    // Stays null when the run has made no pass yet, so the key is present all the same.
    nlohmann::json lastPass;
    if (const std::optional<RunState::Pass>& pass = state->lastPass) {
        lastPass = {{"started", TimeJson(pass->started)},
                    {"ended", TimeJson(pass->ended)},
                    {"durationSeconds",
                     pass->ended ? nlohmann::json(*pass->ended - pass->started) : nlohmann::json()},
                    {"cards", pass->cards},
                    {"succeeded", pass->succeeded},
                    {"failed", pass->failed},
                    {"results", pass->results}};
    }
    // Replaces the running false set at the start and adds the fields that only a live run has.
    status.update({{"running", true},
                   {"pid", state->pid},
                   {"settings", state->settings},
                   {"mode", state->mode},
                   {"intervalSeconds", state->intervalSeconds},
                   {"requireSync", state->requireSync},
                   {"lastBroadcast", TimeJson(state->lastBroadcast)},
                   {"lastPass", lastPass}});
    nlohmann::json inventory;
    if (state->inventory) {
        // Made an array explicitly, so that a search without cards gives [] and not null, which
        // stands for no search.
        nlohmann::json cards = nlohmann::json::array();
        for (const RunState::InventoryCard& card : state->inventory->cards) {
            cards.push_back(
                {{"address", card.address},
                 {"name", card.name.empty() ? nlohmann::json() : nlohmann::json(card.name)},
                 {"state", card.state},
                 {"mac", card.mac.empty() ? nlohmann::json() : nlohmann::json(card.mac)}});
        }
        inventory = {{"searched", TimeJson(state->inventory->searched)}, {"cards", cards}};
    }
    status["inventory"] = inventory;
    return status.dump();
}
