#pragma once

#include <chrono>

// The timers the correction scheduler runs on. The desktop program's main window
// keeps them as Qt timers; the service as deadlines of its own wait loop; tests
// fire them by hand.
class SchedulerTimers {
public:
    virtual ~SchedulerTimers() = default;

    // Timer 2: calls OnIntervalTimer every period until disarmed. Periods are at most
    // one day; the scheduler counts longer intervals in steps.
    virtual void ArmIntervalTimer(std::chrono::milliseconds period) = 0;
    virtual void DisarmIntervalTimer() = 0;
    // A single shot: calls OnBoundaryTimer once, delay from now (0: as soon as the
    // host is free). Arming it again replaces the shot not yet fired.
    virtual void ArmBoundaryTimer(std::chrono::milliseconds delay) = 0;
};

// The two ways a correction goes out.
class CorrectionSender {
public:
    virtual ~CorrectionSender() = default;
    // False when the broadcast could not leave: no port (another search may hold
    // it) or no send.
    virtual bool SendBroadcastTime() = 0;
    virtual void StartIpPass() = 0;
    virtual bool PassUnderWay() const = 0;  // the correcting list is not empty
};
