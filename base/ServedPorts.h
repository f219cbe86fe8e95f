#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class WakeSources;

// A datagram's sender or destination: an IPv4 address in network byte order and a
// port in host byte order.
struct DatagramPeer {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
};

// The UDP ports of a program that answers at many addresses of this host, as the
// card simulator does, and its event loop: each socket is bound to every address at
// its port, takes broadcasts, is told each datagram's destination and sends from any
// address of this host. The wait ends on a readable socket or on the stop of the
// program's WakeSources (on POSIX also on its reload signal).
class ServedPorts {
public:
    ServedPorts();
    ~ServedPorts();
    ServedPorts(const ServedPorts&) = delete;
    ServedPorts& operator=(const ServedPorts&) = delete;

    // A socket at port, which the wait watches with the tag port; -1 and a message
    // on failure. The sockets close with this object.
    int Open(std::uint16_t port, std::string& error);
    // Watches a descriptor of the caller's as well (POSIX only); false on failure.
    bool Watch(int descriptor, std::uint64_t tag);

    struct Arrival {
        // The datagram's size; above capacity when it did not fit.
        long length = 0;
        std::uint32_t destination = 0;
        DatagramPeer sender;
        std::int64_t arrivalUs = 0;  // Unix time in microseconds
    };
    // The next datagram waiting at socket, or nothing when none is.
    std::optional<Arrival> Receive(int socket, std::uint8_t* buffer, std::size_t capacity);
    // Sends from source, an address of this host; waits up to 100 ms while the
    // socket's buffer is full.
    void Send(int socket, std::uint32_t source, const std::uint8_t* data, std::size_t length,
              DatagramPeer destination);

    struct Woken {
        bool stop = false;
        bool failed = false;
        std::vector<std::uint64_t> ready;  // tags that may have something to read
    };
    // Waits until a watched socket is readable, a stop comes, or timeoutMs passes
    // (-1: no time-out).
    Woken Wait(const WakeSources& wake, int timeoutMs);

private:
    struct Port {
        int socket = -1;  // bound to every address
        std::uint16_t port = 0;
        // Win32: a socket bound to each address replies left from (Winsock names no
        // source per datagram); what comes to that address then arrives there.
        std::vector<std::pair<std::uint32_t, int>> bySource;
    };
    std::vector<Port> m_ports;
    std::intptr_t m_waiter = -1;  // an epoll descriptor or an event HANDLE
    bool m_stopWatched = false;
};
