#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "correction/ClockSync.h"

// One line on the PC clock: synchronised or not, and the kernel's estimate of its
// error and bound on it, in milliseconds.
std::string ClockStateText(const ClockSyncState& state);

// Whether the process of that pid that started at that time (ProcessStartTicks) runs.
using ProcessCheck = std::function<bool(long pid, std::uint64_t startTicks)>;

// What status says of `run` from the text of its state file: its process, mode and
// interval, then the last broadcast and the last pass with their times and counts.
// Nothing when the text is no state file or isRunning says its process is gone: a
// process that now has the pid of a run killed outright is not that run.
std::optional<std::string> RunStateText(const std::string& stateText,
                                        const ProcessCheck& isRunning);

// Where status read the state: the file, and whether it is the system service's.
struct StateSource {
    std::string path;
    bool system = false;
};

// The state file status reads of those it may, and its text (nothing when it cannot
// be read, empty when there is none): the first whose run runs, else the last.
struct ChosenState {
    StateSource source;
    std::optional<std::string> text;
};
ChosenState ChooseState(const std::vector<StateSource>& sources, const ProcessCheck& isRunning);

// Whether the text is of a state file that run did not write: neither empty (no
// file) nor a state file.
bool StateDamaged(const std::string& stateText);

// What status --json says: one JSON object, with its schema's number, on the PC
// clock and the state file it read, and, when that is one of a run that runs, on
// that run and its last pass card by card; "running" tells which, "error" names a
// damaged file. Times are Unix seconds, null for what has not happened yet.
std::string StatusJson(const std::string& stateText, const ProcessCheck& isRunning,
                       const ClockSyncState& clock, const StateSource& source = {});

// The number of the shape of status --json and correct ip --json, raised when a
// field changes its meaning or goes (new fields leave it as it is).
constexpr int kStatusJsonSchema = 1;
