#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// What status --json says: one JSON object on the PC clock and, when the state file
// is one of a run that runs, on that run; "running" tells which. Times are Unix
// seconds, null for what has not happened yet.
std::string StatusJson(const std::string& stateText, const ProcessCheck& isRunning,
                       const ClockSyncState& clock);
