#include "correction/NeighbourWatch.h"

#include <algorithm>
#include <system_error>

NeighbourWatch::NeighbourWatch(SocketApi& sockets, const Clock& clock,
                               std::vector<std::uint32_t> addresses)
    : m_sockets(sockets),
      m_clock(clock),
      m_addresses(std::move(addresses)),
      m_states(m_addresses.size()) {
    for (std::atomic<SocketApi::Neighbour>& state : m_states) {
        state.store(SocketApi::Neighbour::Unknown, std::memory_order_relaxed);
    }
}

NeighbourWatch::~NeighbourWatch() {
    Stop();
}

void NeighbourWatch::Start(Clock::TimePoint firstLook, Clock::TimePoint until) {
    try {
        m_thread = std::thread(&NeighbourWatch::Run, this, firstLook, until);
    } catch (const std::system_error&) {
        // No thread: the workers send at their slots, as when the table cannot be read.
    }
}

void NeighbourWatch::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

SocketApi::Neighbour NeighbourWatch::At(std::size_t index) const {
    return m_states[index].load(std::memory_order_acquire);
}

void NeighbourWatch::Solicit() {
    for (std::size_t i = 0; i < m_addresses.size(); ++i) {
        if (m_addresses[i] != 0 && At(i) != SocketApi::Neighbour::Resolved) {
            m_sockets.Solicit(m_addresses[i]);
        }
    }
}

bool NeighbourWatch::Look() {
    const std::vector<SocketApi::Neighbour> states = m_sockets.Neighbours(m_addresses);
    bool unresolved = false;
    for (std::size_t i = 0; i < states.size() && i < m_states.size(); ++i) {
        m_states[i].store(states[i], std::memory_order_release);
        unresolved = unresolved || states[i] == SocketApi::Neighbour::Unresolved;
    }
    return unresolved;
}

void NeighbourWatch::Run(Clock::TimePoint firstLook, Clock::TimePoint until) {
    Solicit();
    Clock::TimePoint solicited = m_clock.Now();
    if (!SleepUntil(firstLook)) {
        return;
    }
    while (Look() && m_clock.Now() < until) {
        if (m_clock.Now() - solicited >= kSolicitEvery) {
            // A system that gave up on an address drops what waited for it, and asks
            // again only when something more is sent there.
            Solicit();
            solicited = m_clock.Now();
        }
        if (!SleepUntil(m_clock.Now() + kLookEvery)) {
            return;
        }
    }
}

bool NeighbourWatch::SleepUntil(Clock::TimePoint when) {
    // On the steady clock, for the span the watch's clock shows: a test's clock need
    // not move.
    const auto span = when - m_clock.Now();
    std::unique_lock lock(m_mutex);
    m_stopped.wait_for(lock, std::max(span, Clock::TimePoint::duration::zero()),
                       [this] { return m_stop; });
    return !m_stop;
}
