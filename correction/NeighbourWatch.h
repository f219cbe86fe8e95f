#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "base/SocketApi.h"
#include "link/Clock.h"

// Whether the PC knows the hardware address of each card of a pass by the card's slot.
// A body sent to a card whose address the PC is still asking for waits in the
// system's queue until the card answers, often a second later, and then sets the card
// to a second that has passed. The watch, on a thread of its own, asks for every
// card's address as the pass starts, so that the answers come in while the workers
// wait for their slots, and looks at the neighbour table just before the first slot;
// while some card is still unresolved it asks again and looks again, for the seconds
// its workers may wait. A worker reads its card's state at its slot.
class NeighbourWatch {
public:
    // addresses: the cards' IPv4 addresses in network byte order, in the pass's order
    // (0 for a card without one). sockets and clock must outlive the watch's thread,
    // which Stop ends.
    NeighbourWatch(SocketApi& sockets, const Clock& clock, std::vector<std::uint32_t> addresses);
    ~NeighbourWatch();
    NeighbourWatch(const NeighbourWatch&) = delete;
    NeighbourWatch& operator=(const NeighbourWatch&) = delete;

    // Starts the thread: asks at once, looks first at firstLook and then every
    // kLookEvery while a card is unresolved, until until. Without a thread every card
    // stays Unknown.
    void Start(Clock::TimePoint firstLook, Clock::TimePoint until);
    // Ends the thread and waits for it; safe to call again.
    void Stop();

    // What the last look found for the card at index; Unknown before the first.
    SocketApi::Neighbour At(std::size_t index) const;

    // One request for the address of each card still unresolved (of each card before
    // the first look), and one look at the table: the thread's steps.
    void Solicit();
    // True when some card is still unresolved.
    bool Look();

    // How often the watch looks again while a card is unresolved.
    static constexpr std::chrono::milliseconds kLookEvery{100};
    // A system that has not found an address asks again for about a second each time.
    static constexpr std::chrono::seconds kSolicitEvery{1};

private:
    void Run(Clock::TimePoint firstLook, Clock::TimePoint until);
    // Waits until the clock reads when, or the watch is stopped: false when stopped.
    bool SleepUntil(Clock::TimePoint when);

    SocketApi& m_sockets;
    const Clock& m_clock;
    std::vector<std::uint32_t> m_addresses;
    std::vector<std::atomic<SocketApi::Neighbour>> m_states;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};
