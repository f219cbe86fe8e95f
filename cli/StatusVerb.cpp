#include "cli/StatusVerb.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <ostream>

#include "base/FileIo.h"
#include "cli/CliContext.h"
#include "cli/Service.h"
#include "cli/Verbs.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

std::string Milliseconds(long microseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(microseconds) / 1000.0);
    return text;
}

std::string LocalTime(double unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

// It runs as this user or another (the system unit's own): /proc shows every user's.
bool ProcessRuns(long pid, std::uint64_t startTicks) {
    return ProcessStartTicks(pid) == startTicks;
}

// Whether the parsed state file is one of a run whose process runs.
bool Running(const nlohmann::json& state, const ProcessCheck& isRunning) {
    return state.is_object() && state.contains("pid") && state["pid"].is_number_integer() &&
           state.contains("processStart") && state["processStart"].is_number_unsigned() &&
           isRunning(state["pid"].get<long>(), state["processStart"].get<std::uint64_t>());
}

// A number of the state file, or null.
nlohmann::json Number(const nlohmann::json& object, const char* key) {
    return object.contains(key) && object[key].is_number() ? object[key] : nlohmann::json();
}

// RunStateText of the parsed file; throws on a field of another type.
std::optional<std::string> StateText(const nlohmann::json& state, const ProcessCheck& isRunning) {
    if (!Running(state, isRunning)) {
        return std::nullopt;
    }
    const std::string mode = state.value("mode", "");
    std::string text =
        FormatText(kFmtRunRunning, static_cast<int>(state["pid"].get<long>()),
                   LoadResString(mode == "ip"          ? kMsgModeIp
                                 : mode == "broadcast" ? kMsgModeBroadcast
                                                       : kMsgModeNone),
                   static_cast<int>(state.value("intervalSeconds", 0L)),
                   state.value("requireSync", false) ? LoadResString(kMsgOnlySynchronised) : "",
                   state.value("settings", "")) +
        "\n";
    if (state.contains("lastBroadcast") && state["lastBroadcast"].is_number()) {
        text +=
            FormatText(kFmtLastBroadcast, LocalTime(state["lastBroadcast"].get<double>())) + "\n";
    }
    const nlohmann::json pass = state.value("lastPass", nlohmann::json::object());
    if (pass.contains("started") && pass["started"].is_number()) {
        const std::string started = LocalTime(pass["started"].get<double>());
        const int cards = static_cast<int>(pass.value("cards", 0L));
        if (pass.contains("ended") && pass["ended"].is_number()) {
            char took[32];
            std::snprintf(took, sizeof took, "%.1f",
                          pass["ended"].get<double>() - pass["started"].get<double>());
            text += FormatText(kFmtLastPassEnded, started, took, cards,
                               static_cast<int>(pass.value("succeeded", 0L)),
                               static_cast<int>(pass.value("failed", 0L))) +
                    "\n";
        } else {
            text += FormatText(kFmtLastPassUnderWay, started, cards) + "\n";
        }
    }
    return text;
}

}  // namespace

int RunStatus(CliContext& context, const StatusOptions& options) {
    const std::string path = DefaultStatePath();
    const std::optional<std::string> text = ReadFileText(path);
    if (options.json) {
        const std::string state = text.value_or("");
        context.out << StatusJson(state, ProcessRuns, ClockSync::System().Read()) << "\n";
        return RunStateText(state, ProcessRuns) ? kExitOk : kExitFailure;
    }
    context.out << ClockStateText(ClockSync::System().Read()) << "\n";
    if (!text) {
        context.out << FormatText(kFmtStateUnreadable, path) << "\n";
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

std::string ClockStateText(const ClockSyncState& state) {
    return FormatText(kFmtClockState,
                      LoadResString(state.synchronised ? kMsgSynchronised : kMsgNotSynchronised),
                      Milliseconds(state.estimatedErrorUs), Milliseconds(state.maxErrorUs));
}

std::optional<std::string> RunStateText(const std::string& stateText,
                                        const ProcessCheck& isRunning) {
    try {
        return StateText(nlohmann::json::parse(stateText, nullptr, false), isRunning);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a field of another type: no state file run wrote
    }
}

std::string StatusJson(const std::string& stateText, const ProcessCheck& isRunning,
                       const ClockSyncState& clock) {
    nlohmann::json status = {
        {"clock",
         {{"synchronised", clock.synchronised},
          {"estimatedErrorSeconds", static_cast<double>(clock.estimatedErrorUs) / 1e6},
          {"maxErrorSeconds", static_cast<double>(clock.maxErrorUs) / 1e6}}},
        {"running", false}};
    try {
        const nlohmann::json state = nlohmann::json::parse(stateText, nullptr, false);
        if (!Running(state, isRunning)) {
            return status.dump();
        }
        const nlohmann::json pass = state.value("lastPass", nlohmann::json::object());
        nlohmann::json lastPass;
        if (pass.contains("started")) {
            const nlohmann::json ended = Number(pass, "ended");
            lastPass = {{"started", Number(pass, "started")},
                        {"ended", ended},
                        {"durationSeconds",
                         ended.is_null()
                             ? ended
                             : nlohmann::json(ended.get<double>() - pass["started"].get<double>())},
                        {"cards", pass.value("cards", 0L)},
                        {"succeeded", pass.value("succeeded", 0L)},
                        {"failed", pass.value("failed", 0L)}};
        }
        status.update({{"running", true},
                       {"pid", state["pid"]},
                       {"settings", state.value("settings", "")},
                       {"mode", state.value("mode", "none")},
                       {"intervalSeconds", state.value("intervalSeconds", 0L)},
                       {"requireSync", state.value("requireSync", false)},
                       {"lastBroadcast", Number(state, "lastBroadcast")},
                       {"lastPass", lastPass}});
    } catch (const nlohmann::json::exception&) {
        // a field of another type: no state file run wrote
    }
    return status.dump();
}
