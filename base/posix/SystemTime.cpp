#include "base/SystemTime.h"

#include <locale.h>
#include <time.h>

#include <cerrno>

std::tm LocalTimeAt(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

long LocalUtcOffset() {
    // tzset reads the zone again when its file changed; localtime_r alone keeps the
    // zone the process started with.
    tzset();
    return LocalTimeAt(std::time(nullptr)).tm_gmtoff;
}

std::string FormatTimeC(const std::tm& time, const char* format) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    char text[64];
    const std::size_t length = strftime_l(text, sizeof text, format, &time, cLocale);
    return std::string(text, length);
}

void SleepUntil(std::chrono::steady_clock::time_point until) {
    // steady_clock is CLOCK_MONOTONIC here; an absolute wake-up is not stretched by
    // the time it takes to get to sleep.
    const auto ns = until.time_since_epoch() / std::chrono::nanoseconds(1);
    if (ns <= 0) {
        return;
    }
    timespec at{};
    at.tv_sec = static_cast<std::time_t>(ns / 1000000000);
    at.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
