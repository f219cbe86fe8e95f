#pragma once

#include <chrono>
#include <cstdint>

// What a long-running loop waits for besides its own time-out: a stop or a reload
// asked of the program, a post from one of its threads, and a descriptor of the
// caller's (the clock-set watch's). A stop is SIGINT or SIGTERM and a reload SIGHUP;
// on Windows a stop is Ctrl+C, Ctrl+Break, the console closing or a shutdown, or the
// service manager's stop, and a reload the service manager's parameter change
// (RunAsService). A log-off stops nothing: only what outlives it hears of it.
class WakeSources {
public:
    struct Woken {
        bool stop = false;
        bool reload = false;
        bool posted = false;   // Post was called since the last wait
        bool watched = false;  // the caller's descriptor is readable
    };

    // Takes the stop and reload signals from their default handling, for this thread
    // and every thread it starts afterwards.
    WakeSources();
    ~WakeSources();
    WakeSources(const WakeSources&) = delete;
    WakeSources& operator=(const WakeSources&) = delete;

    // False when the system gave no means to wait.
    bool Ready() const;
    // Wakes the loop; any thread may call it.
    void Post();
    // Waits until one of them comes or timeout passes; watchedFd -1 for none.
    Woken Wait(std::chrono::milliseconds timeout, int watchedFd);

private:
    std::intptr_t m_signals = -1;  // a descriptor or a HANDLE
    std::intptr_t m_posted = -1;
};
