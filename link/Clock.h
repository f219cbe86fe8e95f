#pragma once

#include <ctime>

// The PC clock as a seam, so that a test can set the time.
class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time now, broken down (tm_wday 0 = Sunday).
    virtual std::tm LocalNow() const = 0;

    static const Clock& System();
};
