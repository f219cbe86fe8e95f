#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The discard service's port: a datagram to it asks the system which of its addresses
// and routes reach a host, and costs the host nothing when it arrives.
constexpr std::uint16_t kDiscardPort = 9;

// The operating system's IPv4 datagram sockets, as a seam: CPortUDP and everything
// above it talk to the network only through this, so a test can stand in for the
// network and for a card. Addresses are IPv4 in network byte order, ports in host
// byte order.
class SocketApi {
public:
    // ReceiveBufferForce sets the receive buffer past the system's cap on it; it needs
    // the right to administer the network and fails without it.
    enum class Option {
        Broadcast,
        ReceiveTimeoutMs,
        SendTimeoutMs,
        ReceiveBuffer,
        SendBuffer,
        ReceiveBufferForce
    };

    virtual ~SocketApi() = default;

    // A new IPv4 UDP socket, or -1.
    virtual int Open() = 0;
    virtual bool SetOption(int socket, Option option, int value) = 0;
    virtual bool Bind(int socket, std::uint32_t address, std::uint16_t port) = 0;
    // Binds the port number so that the socket receives what comes to it at any of the
    // PC's addresses and can send from each of sources (SendTo's source). A system that
    // names a datagram's source on each send binds the wildcard address; one that does
    // not (Winsock) binds one socket for each of sources.
    virtual bool BindSources(int socket, const std::vector<std::uint32_t>& sources,
                             std::uint16_t port) = 0;
    // Bytes sent, or -1. source 0 sends from the address the socket is bound to; any
    // other address of the PC sends from that address, and a broadcast then leaves by
    // its interface.
    virtual long SendTo(int socket, const std::uint8_t* data, std::size_t length,
                        std::uint32_t address, std::uint16_t port, std::uint32_t source) = 0;
    // Receives one datagram; returns its length and the sender's address and port, or
    // -1 on an error or time-out. A datagram larger than the capacity is taken as well:
    // the result is then its real length, above the capacity, and only the first
    // capacity bytes are stored.
    virtual long ReceiveFrom(int socket, std::uint8_t* buffer, std::size_t capacity,
                             std::uint32_t* from, std::uint16_t* fromPort) = 0;
    virtual void Close(int socket) = 0;

    // Whether this PC knows the hardware address by which it reaches a neighbour on
    // its link. A datagram sent while it is not known waits in the system's queue until
    // the neighbour answers (a second or more), then leaves: a set-time body would
    // arrive with a second that has passed.
    enum class Neighbour {
        Resolved,    // known: a datagram leaves at once
        Unresolved,  // still being asked for, or not found
        Unknown,     // no entry (an address behind a router) or no table to read
    };
    // Makes the system ask for address's hardware address now, by a datagram that no
    // card takes (empty, to the discard port, from a socket of its own); false when it
    // could not be sent. The default sends nothing.
    virtual bool Solicit(std::uint32_t address);
    // The state of each address in this PC's neighbour table, in order. The default
    // knows none (Unknown).
    virtual std::vector<Neighbour> Neighbours(std::span<const std::uint32_t> addresses);

    // The real sockets of the operating system.
    static SocketApi& System();
};
