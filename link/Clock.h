#pragma once

#include <chrono>
#include <ctime>

// The PC clock as a seam, so that a test can set the time and wait without sleeping.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    // The local date and time at when, broken down (tm_wday 0 = Sunday).
    virtual std::tm LocalAt(TimePoint when) const = 0;
    // The local date and time now.
    std::tm LocalNow() const { return LocalAt(Now()); }
    // The wall-clock time now, finer than a second.
    virtual TimePoint Now() const = 0;
    // Returns once the wall clock reads when. The wait is the span from now to when:
    // a clock set back meanwhile does not lengthen it.
    virtual void WaitUntil(TimePoint when) const = 0;
    // Seconds east of UTC of the local time now; changes with daylight saving and
    // with a new time zone.
    virtual long UtcOffset() const = 0;

    static const Clock& System();
};

// The first whole second at or after when: the moment the clock turns a second.
Clock::TimePoint NextSecond(Clock::TimePoint when);
