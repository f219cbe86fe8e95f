#pragma once

#include <cstdint>
#include <optional>

// The id of this process.
long CurrentProcessId();

// When process pid started (on Linux in clock ticks after boot, from /proc; on
// Windows in 100 ns units since 1601): with the pid it names one process, not a later
// one given the same pid. Nothing when no process has that pid.
std::optional<std::uint64_t> ProcessStartTicks(long pid);
