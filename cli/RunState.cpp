#include "cli/RunState.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/ModuleDir.h"

namespace {

// A time of the file, or nothing when it is absent or no number.
std::optional<double> Time(const nlohmann::json& object, const char* key) {
    if (!object.contains(key) || !object[key].is_number()) {
        return std::nullopt;
    }
    return object[key].get<double>();
}

}  // namespace

std::string DefaultStatePath() {
    return PathIn(RuntimeStateDir(), "run.json");
}

std::string RunLockPath(const std::string& statePath) {
    return (std::filesystem::path(statePath).parent_path() / "run.lock").string();
}

std::string RunStateFileText(const RunState& state) {
    nlohmann::json file = {
        {"pid", state.pid},
        {"processStart", state.processStart},
        {"settings", state.settings},
        {"mode", state.mode},
        {"intervalSeconds", state.intervalSeconds},
        {"requireSync", state.requireSync},
    };
    if (state.lastBroadcast) {
        file["lastBroadcast"] = *state.lastBroadcast;
    }
    if (const std::optional<RunState::Pass>& pass = state.lastPass) {
        nlohmann::json last = {{"started", pass->started},
                               {"cards", pass->cards},
                               {"succeeded", pass->succeeded},
                               {"failed", pass->failed}};
        if (pass->ended) {
            last["ended"] = *pass->ended;
        }
        file["lastPass"] = last;
    }
    return file.dump() + "\n";
}

std::optional<RunState> ReadRunState(const std::string& text) {
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (!file.is_object() || !file.contains("pid") || !file["pid"].is_number_integer() ||
        !file.contains("processStart") || !file["processStart"].is_number_unsigned()) {
        return std::nullopt;
    }
    try {
        RunState state;
        state.pid = file["pid"].get<long>();
        state.processStart = file["processStart"].get<std::uint64_t>();
        state.settings = file.value("settings", "");
        state.mode = file.value("mode", "none");
        state.intervalSeconds = file.value("intervalSeconds", std::int64_t{0});
        state.requireSync = file.value("requireSync", false);
        state.lastBroadcast = Time(file, "lastBroadcast");
        const nlohmann::json pass = file.value("lastPass", nlohmann::json::object());
        if (pass.contains("started")) {
            const std::optional<double> started = Time(pass, "started");
            if (!started) {
                return std::nullopt;
            }
            state.lastPass = RunState::Pass{.started = *started,
                                            .ended = Time(pass, "ended"),
                                            .cards = pass.value("cards", std::int64_t{0}),
                                            .succeeded = pass.value("succeeded", std::int64_t{0}),
                                            .failed = pass.value("failed", std::int64_t{0})};
        }
        return state;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a field of another type
    }
}
