/*
 * Simulates datagram sockets in memory and keeps a record of how they are used. A send is
 * recorded, then passed to the responder, whose datagrams wait in a queue of the sending socket; a
 * receive empties that queue before it turns to the shared one. Switches set by the test make
 * opening, options, binding or sending fail. One mutex guards all this state, and it is not
 * recursive, so code that holds it must not call another method that locks.
 */
#include "tests/support/FakeSocketApi.h"

#include <algorithm>
#include <cstring>

void FakeSocketApi::Queue(std::vector<std::uint8_t> bytes, std::uint32_t from,
                          std::uint16_t fromPort) {
    std::lock_guard lock(m_mutex);
    m_shared.push_back({std::move(bytes), from, fromPort});
}

// The new responder serves later sends; a send already under way keeps the copy it took. An empty
// one ends the replies.
void FakeSocketApi::SetResponder(Responder responder) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

void FakeSocketApi::FailOpen(bool fail) {
    std::lock_guard lock(m_mutex);
    m_failOpen = fail;
}

void FakeSocketApi::FailOption(Option option, bool fail) {
    std::lock_guard lock(m_mutex);
    m_failOption[option] = fail;
}

void FakeSocketApi::FailBind(bool fail) {
    std::lock_guard lock(m_mutex);
    m_failBind = fail;
}

void FakeSocketApi::FailSends(int count) {
    std::lock_guard lock(m_mutex);
    m_failSends = count;
}

void FakeSocketApi::ShortSends(bool shortSends) {
    std::lock_guard lock(m_mutex);
    m_shortSends = shortSends;
}

std::vector<FakeSocketApi::Socket> FakeSocketApi::Sockets() const {
    std::lock_guard lock(m_mutex);
    return m_sockets;
}

std::vector<FakeSocketApi::Sent> FakeSocketApi::SentDatagrams() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int FakeSocketApi::OpenSocketCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_sockets.begin(), m_sockets.end(),
                                          [](const Socket& s) { return !s.closed; }));
}

// Closed sockets stay in m_sockets and handles only count up from 3, so an old handle never comes
// to mean a new socket.
int FakeSocketApi::Open() {
    std::lock_guard lock(m_mutex);
    if (m_failOpen) {
        return -1;
    }
    Socket socket;
    socket.handle = m_nextHandle++;
    m_sockets.push_back(socket);
    return socket.handle;
}

bool FakeSocketApi::SetOption(int socket, Option option, int value) {
    std::lock_guard lock(m_mutex);
    Socket* s = Find(socket);
    if (s == nullptr || m_failOption[option]) {
        return false;
    }
    s->options[option] = value;
    return true;
}

// A second bind of the same socket fails. Ports are not compared between sockets, so two of them
// may bind the same one.
bool FakeSocketApi::Bind(int socket, std::uint32_t address, std::uint16_t port) {
    std::lock_guard lock(m_mutex);
    Socket* s = Find(socket);
    if (s == nullptr || m_failBind || s->bound) {
        return false;
    }
    s->bound = true;
    s->bindAddress = address;
    s->bindPort = port;
    return true;
}

// Takes no lock itself, because Bind does and a second lock in the same thread would hang.
bool FakeSocketApi::BindSources(int socket, const std::vector<std::uint32_t>&, std::uint16_t port) {
    return Bind(socket, 0, port);
}

long FakeSocketApi::SendTo(int socket, const std::uint8_t* data, std::size_t length,
                           std::uint32_t address, std::uint16_t port, std::uint32_t source) {
    Sent sent;
    Responder responder;
    long result = 0;
    {
        std::lock_guard lock(m_mutex);
        if (Find(socket) == nullptr) {
            return -1;
        }
        // A send that fails here is neither recorded nor answered. After FailSends(2) two sends
        // return -1 and the third goes out; a negative count is never changed, so it lasts until
        // the next FailSends.
        if (m_failSends != 0) {
            if (m_failSends > 0) {
                --m_failSends;
            }
            return -1;
        }
        sent = {socket, std::vector<std::uint8_t>(data, data + length), address, port, source};
        m_sent.push_back(sent);
        responder = m_responder;
        // Only the result is short: 48 bytes sent report 47, while the record and the responder
        // get all 48.
        result = m_shortSends ? static_cast<long>(length) - 1 : static_cast<long>(length);
    }
    // The responder runs unlocked, so that it may itself call into the fake.
    if (responder) {
        std::vector<Datagram> replies = responder(sent);
        std::lock_guard lock(m_mutex);
        // The socket may have been closed while the lock was free. Without this check
        // m_replies[socket] would bring back the queue that Close erased.
        if (Find(socket) == nullptr) {
            return result;
        }
        auto& queue = m_replies[socket];
        for (auto& reply : replies) {
            queue.push_back(std::move(reply));
        }
    }
    return result;
}

long FakeSocketApi::ReceiveFrom(int socket, std::uint8_t* buffer, std::size_t capacity,
                                std::uint32_t* from, std::uint16_t* fromPort) {
    std::lock_guard lock(m_mutex);
    if (Find(socket) == nullptr) {
        return -1;
    }
    // The reference matters: the datagram must leave the queue it came from, not a copy.
    auto& own = m_replies[socket];
    std::deque<Datagram>& queue = own.empty() ? m_shared : own;
    if (queue.empty()) {
        return -1;
    }
    Datagram datagram = std::move(queue.front());
    queue.pop_front();
    // Like the real socket: a datagram that does not fit is consumed, cut to the
    // capacity, and tells its real length.
    if (!datagram.bytes.empty()) {
        std::memcpy(buffer, datagram.bytes.data(), std::min(datagram.bytes.size(), capacity));
    }
    if (from != nullptr) {
        *from = datagram.from;
    }
    if (fromPort != nullptr) {
        *fromPort = datagram.fromPort;
    }
    // A datagram of 100 bytes read with a capacity of 64 fills 64 bytes and returns 100. An empty
    // datagram returns 0, which differs from the -1 of an empty queue.
    return static_cast<long>(datagram.bytes.size());
}

// Replies not yet received are dropped, but the record stays for Sockets(). An unknown or already
// closed handle changes nothing.
void FakeSocketApi::Close(int socket) {
    std::lock_guard lock(m_mutex);
    if (Socket* s = Find(socket)) {
        s->closed = true;
        m_replies.erase(socket);
    }
}

// The caller must hold m_mutex and drop the pointer before releasing it, since Open may move the
// elements of m_sockets.
FakeSocketApi::Socket* FakeSocketApi::Find(int socket) {
    for (auto& s : m_sockets) {
        if (s.handle == socket && !s.closed) {
            return &s;
        }
    }
    return nullptr;
}

std::uint32_t FakeAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t address = 0;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

// Neighbours calls this function with the mutex held, so unlike the responder it must not call
// into the fake.
void FakeSocketApi::SetNeighbours(std::function<Neighbour(std::uint32_t address)> neighbours) {
    std::lock_guard lock(m_mutex);
    m_neighbours = std::move(neighbours);
}

std::vector<std::uint32_t> FakeSocketApi::Solicited() const {
    std::lock_guard lock(m_mutex);
    return m_solicited;
}

bool FakeSocketApi::Solicit(std::uint32_t address) {
    std::lock_guard lock(m_mutex);
    m_solicited.push_back(address);
    return true;
}

// Gives one state for each address, in the order asked, repeated addresses included.
std::vector<SocketApi::Neighbour> FakeSocketApi::Neighbours(
    std::span<const std::uint32_t> addresses) {
    std::lock_guard lock(m_mutex);
    std::vector<Neighbour> states;
    for (const std::uint32_t address : addresses) {
        states.push_back(m_neighbours ? m_neighbours(address) : Neighbour::Unknown);
    }
    return states;
}
