/*
 * Gives this process's id and, for a given id, the creation time of the running process that has
 * it, which tells that process from a later one with the same id.
 */
#include "base/Process.h"

#include <windows.h>

long CurrentProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

std::optional<std::uint64_t> ProcessStartTicks(long pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return std::nullopt;
    }
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    DWORD exitCode = 0;
    // A process that has ended but whose handle some program still holds is gone.
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE &&
                         GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!running) {
        return std::nullopt;
    }
    // The two halves make one count of 100 ns ticks since 1601: high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}
