/*
 * Gathers the reasons to wake a waiting thread into one poll: signals, posts, and a descriptor of
 * the caller's. The constructor has to run before other threads start, or a signal could reach one
 * that does not block it.
 */
#include "base/WakeSources.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>

WakeSources::WakeSources() {
    // The signals wait in the descriptor; the threads started later inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_signals = signalfd(-1, &signals, SFD_CLOEXEC);
    m_posted = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WakeSources::~WakeSources() {
    for (const std::intptr_t fd : {m_signals, m_posted}) {
        if (fd >= 0) {
            close(static_cast<int>(fd));
        }
    }
}

bool WakeSources::Ready() const {
    return m_signals >= 0 && m_posted >= 0;
}

// Posts add up in the counter until a single read in Wait resets it to 0, so three posts before a
// Wait wake it once.
void WakeSources::Post() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(static_cast<int>(m_posted), &one, sizeof one);
}

WakeSources::Woken WakeSources::Wait(std::chrono::milliseconds timeout, int watchedFd) {
    pollfd fds[] = {{static_cast<int>(m_signals), POLLIN, 0},
                    {static_cast<int>(m_posted), POLLIN, 0},
                    {watchedFd, POLLIN, 0}};
    Woken woken;
    if (poll(fds, watchedFd >= 0 ? 3 : 2,
             static_cast<int>(std::max<std::int64_t>(timeout.count(), 0))) < 0) {
        return woken;  // EINTR
    }
    if (fds[0].revents & POLLIN) {
        signalfd_siginfo signal{};
        // One signal is taken per call; a second one pending wakes the next. A failed read counts
        // as stop.
        if (read(fds[0].fd, &signal, sizeof signal) == sizeof signal &&
            signal.ssi_signo == SIGHUP) {
            woken.reload = true;
        } else {
            woken.stop = true;
        }
    }
    if (fds[1].revents & POLLIN) {
        std::uint64_t posted = 0;
        [[maybe_unused]] const ssize_t got = read(fds[1].fd, &posted, sizeof posted);
        woken.posted = true;
    }
    // Without a watched descriptor this entry keeps its initial 0, which reads as false.
    woken.watched = (fds[2].revents & POLLIN) != 0;
    return woken;
}
