#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/ClockSync.h"

// One line on the PC clock: synchronised or not, and the kernel's estimate of its
// error and bound on it, in milliseconds.
std::string ClockStateText(const ClockSyncState& state);

// What status says of `run` from the text of its state file: its process, mode and
// interval, then the last broadcast and the last pass with their times and counts.
// Nothing when the text is no state file or isRunning says its process is gone.
std::optional<std::string> RunStateText(const std::string& stateText,
                                        const std::function<bool(long pid)>& isRunning);
