#pragma once

#include <chrono>
#include <ctime>
#include <string>

// The local date and time at seconds since the epoch, broken down (tm_wday 0 = Sunday),
// in the zone the system has now.
std::tm LocalTimeAt(std::time_t seconds);

// Seconds east of UTC of the local time now, the zone read afresh: it changes with
// daylight saving and with a new time zone while the program runs.
long LocalUtcOffset();

// time in format, as strftime writes it in the "C" locale whatever locale the program
// runs in (a desktop toolkit sets the user's at start-up): the 24-hour form.
std::string FormatTimeC(const std::tm& time, const char* format);

// Returns once the monotonic clock reads until, as closely as the system wakes a
// sleeping thread; at once when it has passed.
void SleepUntil(std::chrono::steady_clock::time_point until);
