#pragma once

// Tells that the wall clock was set (an NTP step, a manual change, a resume from
// suspend), as opposed to running on.
class ClockSetWatch {
public:
    ClockSetWatch();
    ~ClockSetWatch();
    ClockSetWatch(const ClockSetWatch&) = delete;
    ClockSetWatch& operator=(const ClockSetWatch&) = delete;

    // A descriptor that becomes readable once the wall clock has been set (a timerfd
    // armed with TFD_TIMER_CANCEL_ON_SET); -1 where the system gives none, and on
    // Windows, where TakeSet compares the wall clock with the monotonic one instead.
    int Fd() const;
    // True once after the wall clock was set: call it when Fd() is readable, or about
    // once a second where there is no descriptor.
    bool TakeSet();

private:
    void Arm();

    // The timerfd on Linux; on Windows the wall clock less the monotonic one, in
    // nanoseconds, at the last check.
    long long m_state = -1;
};
