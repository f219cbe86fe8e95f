#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Process.h"

// The state file of a running `run`, which `status` reads: run.json in RuntimeStateDir()
// ($XDG_RUNTIME_DIR/lumochron, or /run/lumochron without a runtime directory).
std::string DefaultStatePath();

// The lock that one `run` of a user holds while it runs: run.lock beside the state file.
std::string RunLockPath(const std::string& statePath);

// What the state file says: one JSON object, written anew at each change. Times are
// Unix seconds.
struct RunState {
    long pid = 0;
    std::uint64_t processStart = 0;  // ProcessStartTicks of pid
    std::string settings;            // the settings file's path
    std::string mode = "none";       // ModeName of the mode
    std::int64_t intervalSeconds = 0;
    bool requireSync = false;
    std::optional<double> lastBroadcast;

    // The last IP pass, as far as it has come.
    struct Pass {
        double started = 0;
        std::optional<double> ended;
        std::int64_t cards = 0;
        std::int64_t succeeded = 0;
        std::int64_t failed = 0;

        bool operator==(const Pass&) const = default;
    };
    std::optional<Pass> lastPass;

    bool operator==(const RunState&) const = default;
};

// The state file's text, ended by a newline.
std::string RunStateFileText(const RunState& state);

// The state in a state file's text. Nothing when the text is no state file that run
// wrote: not a JSON object with an integer pid and an unsigned processStart, or a
// field of another type. A missing field has its default; a time that is no number
// counts as missing, except the start of the last pass.
std::optional<RunState> ReadRunState(const std::string& text);
