#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FileDescriptor.h"
#include "link/Frame.h"
#include "sim/LinkLayer.h"
#include "sim/RequestLog.h"
#include "sim/SimCard.h"

// The UDP front end of the simulated cards (AnswerRequest): plays any number of
// cards on one host. One socket per distinct UDP port, bound to
// the wildcard address, learns each datagram's destination (IP_PKTINFO): a card's own
// address, or a broadcast address that every card on that port receives. Replies
// leave from the card's address to the sender's address and port; the copies of a
// flooding card's reply follow in batches between requests. Where it may (LinkLayer),
// each card also answers ARP with its own hardware address and takes the datagrams
// sent to it.
class CardSimulator {
public:
    // The cards must be at distinct addresses and ports (CheckDistinct).
    CardSimulator(std::vector<SimCard> cards, RequestLog& log);
    CardSimulator(const CardSimulator&) = delete;
    CardSimulator& operator=(const CardSimulator&) = delete;

    // Binds a socket for every port the cards use; false with a message on failure.
    // Without the right to a packet socket the cards share this host's hardware
    // addresses, and a warning says so.
    bool Bind(std::string& error);

    // Serves requests until signalFd (a signalfd) becomes readable or the deadline
    // passes. False on a failure of the event loop.
    bool Run(int signalFd, std::optional<std::chrono::steady_clock::time_point> deadline);

private:
    // The copies of one reply still to send.
    struct Flood {
        std::uint32_t ip = 0;
        std::uint16_t port = 0;
        std::vector<std::uint8_t> reply;
        struct sockaddr_in destination {};
        int left = 0;
    };

    // An answer to a request for a card's hardware address, held back until due.
    struct HeldArpAnswer {
        std::chrono::steady_clock::time_point due;
        ArpRequest request;
        HardwareAddress mac{};
        int interfaceIndex = 0;
    };

    struct PortSocket {
        FileDescriptor socket;
        std::vector<std::size_t> cards;  // in the order the cards were given
    };

    static std::uint64_t Key(std::uint32_t ip, std::uint16_t port) {
        return (static_cast<std::uint64_t>(ip) << 16) | port;
    }

    bool OpenPort(std::uint16_t port, std::string& error);
    void Drain(std::uint16_t port);
    // Answers the ARP requests for the cards and serves the datagrams sent to their
    // hardware addresses.
    void DrainLink();
    void Receive(std::uint16_t port, const std::uint8_t* datagram, long length,
                 std::uint32_t destination, const struct sockaddr_in& sender,
                 std::int64_t arrivalUs);
    void Serve(std::size_t index, bool broadcast, const std::uint8_t* payload, int payloadLength,
               const struct sockaddr_in& sender);
    void Send(std::uint32_t ip, std::uint16_t port, const std::vector<std::uint8_t>& frame,
              const struct sockaddr_in& sender);
    // Sends the next batch of every flood once its time has come; the time until
    // the next batch, or nothing when no flood is left.
    std::optional<std::chrono::milliseconds> SendFloods();
    // Sends the held ARP answers that are due; the time until the next, or nothing.
    std::optional<std::chrono::milliseconds> SendHeldArpAnswers();
    // Files a card that has moved under its new address and port.
    void MoveCard(std::size_t index, std::uint32_t oldIp, std::uint16_t oldPort);

    std::vector<SimCard> m_cards;
    RequestLog& m_log;
    std::unordered_map<std::uint16_t, PortSocket> m_ports;
    std::unordered_map<std::uint64_t, std::size_t> m_byAddress;
    // The first card at each address, which answers for its hardware address.
    std::unordered_map<std::uint32_t, std::size_t> m_byIp;
    LinkLayer m_link;
    std::deque<Flood> m_floods;
    std::deque<HeldArpAnswer> m_heldArpAnswers;  // in the order they fall due
    std::chrono::steady_clock::time_point m_nextFloodBatch{};
    FileDescriptor m_epoll;
};
