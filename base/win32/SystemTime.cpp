#include "base/SystemTime.h"

#include <windows.h>

#include <time.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

std::tm LocalTimeAt(std::time_t seconds) {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

long LocalUtcOffset() {
    // The zone as the system has it now, not as the C library read it at start-up.
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetDynamicTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT) {
        bias += zone.DaylightBias;
    } else if (kind == TIME_ZONE_ID_STANDARD) {
        bias += zone.StandardBias;
    }
    return -60L * bias;
}

std::string FormatTimeC(const std::tm& time, const char* format) {
    // Nothing in these programs sets a locale of the C library: it stays "C".
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

void SleepUntil(std::chrono::steady_clock::time_point until) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= left.zero()) {
        return;
    }
    // A high-resolution waitable timer wakes within a fraction of a millisecond,
    // where Sleep waits for the next tick of the system's timer (up to 15.6 ms). One
    // timer for each thread that sleeps, made on its first sleep.
    thread_local const HANDLE timer = [] {
        HANDLE fine = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        return fine != nullptr ? fine : CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }();
    // Relative due times are negative, in units of 100 ns.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>((left / std::chrono::nanoseconds(100)) + 1);
    if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        return;
    }
    WaitForSingleObject(timer, INFINITE);
    // The timer counts on the interrupt clock; wake no earlier than asked.
    while (std::chrono::steady_clock::now() < until) {
        SwitchToThread();
    }
}
