#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/SocketApi.h"

// Stands in for the network in tests: records what the code under test does with
// its sockets, hands it queued datagrams, and can play a card through a responder.
// Safe to use from several threads at once. ReceiveFrom never sleeps: with nothing
// queued it reports a time-out (-1) at once.
class FakeSocketApi : public SocketApi {
public:
    struct Socket {
        int handle = -1;
        std::map<Option, int> options;
        bool bound = false;
        std::uint32_t bindAddress = 0;
        std::uint16_t bindPort = 0;
        bool closed = false;
    };

    struct Sent {
        int socket = -1;
        std::vector<std::uint8_t> bytes;
        std::uint32_t address = 0;  // network byte order
        std::uint16_t port = 0;
        std::uint32_t source = 0;  // 0: the socket's own address
    };

    struct Datagram {
        std::vector<std::uint8_t> bytes;
        std::uint32_t from = 0;         // network byte order
        std::uint16_t fromPort = 5005;  // the cards' port, unless a test says otherwise
    };

    // Given one sent datagram, the datagrams the far end answers with. They are
    // queued for the socket that sent it.
    using Responder = std::function<std::vector<Datagram>(const Sent&)>;

    // Queues a datagram that any socket may receive once its own replies are used up.
    void Queue(std::vector<std::uint8_t> bytes, std::uint32_t from, std::uint16_t fromPort = 5005);
    void SetResponder(Responder responder);

    // Failures on demand.
    void FailOpen(bool fail);
    void FailOption(Option option, bool fail);
    void FailBind(bool fail);
    // The next count sends fail (-1); a negative count makes every send fail.
    void FailSends(int count);
    // Sends report one byte fewer than asked.
    void ShortSends(bool shortSends);

    // What the neighbour table says of each address; none: Unknown.
    void SetNeighbours(std::function<Neighbour(std::uint32_t address)> neighbours);

    // What happened so far, as copies.
    std::vector<Socket> Sockets() const;
    std::vector<Sent> SentDatagrams() const;
    int OpenSocketCount() const;
    // The addresses asked for, in order.
    std::vector<std::uint32_t> Solicited() const;

    // SocketApi
    int Open() override;
    bool SetOption(int socket, Option option, int value) override;
    bool Bind(int socket, std::uint32_t address, std::uint16_t port) override;
    // Binds the wildcard address, as the POSIX sockets do; the sources show in each send.
    bool BindSources(int socket, const std::vector<std::uint32_t>& sources,
                     std::uint16_t port) override;
    long SendTo(int socket, const std::uint8_t* data, std::size_t length, std::uint32_t address,
                std::uint16_t port, std::uint32_t source) override;
    long ReceiveFrom(int socket, std::uint8_t* buffer, std::size_t capacity, std::uint32_t* from,
                     std::uint16_t* fromPort) override;
    void Close(int socket) override;
    bool Solicit(std::uint32_t address) override;
    std::vector<Neighbour> Neighbours(std::span<const std::uint32_t> addresses) override;

private:
    Socket* Find(int socket);

    mutable std::mutex m_mutex;
    std::vector<Socket> m_sockets;
    std::vector<Sent> m_sent;
    std::deque<Datagram> m_shared;
    std::map<int, std::deque<Datagram>> m_replies;
    Responder m_responder;
    std::function<Neighbour(std::uint32_t)> m_neighbours;
    std::vector<std::uint32_t> m_solicited;
    bool m_failOpen = false;
    std::map<Option, bool> m_failOption;
    bool m_failBind = false;
    int m_failSends = 0;
    bool m_shortSends = false;
    int m_nextHandle = 3;
};

// 10.77.0.2 and the like as an address in network byte order.
std::uint32_t FakeAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

// The PC and a card, as the simulated LAN addresses them.
inline const std::uint32_t kPcIp = FakeAddress(10, 77, 0, 1);
inline const std::uint32_t kCardIp = FakeAddress(10, 77, 0, 2);
