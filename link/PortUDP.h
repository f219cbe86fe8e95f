#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "base/SocketApi.h"
#include "link/PortBase.h"

constexpr std::uint16_t kCardUdpPort = 5005;

// Frames as UDP datagrams, to 255.255.255.255 (broadcast) or to one card's address.
class CPortUDP : public CPortBase {
public:
    explicit CPortUDP(SocketApi& sockets = SocketApi::System());
    ~CPortUDP() override;
    CPortUDP(const CPortUDP&) = delete;
    CPortUDP& operator=(const CPortUDP&) = delete;

    // address: dotted IPv4 text, read as IsValidIpAddress reads it (every part
    // decimal; false for a text it rejects), or null for a broadcast. bind: a port of
    // this PC with the same number, so that the cards' replies reach us and our own
    // datagrams are filtered out on reading. A bound broadcast port sends from every
    // address of GetBroadcastSources() (one adapter each) and takes every reply to
    // that port number, also one a card sends by broadcast; a bound unicast port uses
    // GetLocalIp().
    bool Open(const char* address, std::uint16_t port, bool bind);

    // Widens the receive buffer of an open port (discovery takes the answers of
    // thousands of cards at once). False when the port is closed or the system refuses.
    bool SetReceiveBuffer(int bytes);

    int GetPortType() const override { return kPortUdp; }
    bool IsOpen() const override { return m_socket >= 0; }
    bool Write(const std::uint8_t* data, int length) override;
    // Waits up to 500 ms in all for one frame. A broadcast port takes the first
    // datagram that is not its own. A unicast port passes over what is not a sound
    // frame from its card and goes on waiting until the 500 ms are up; it then gives
    // the code of the last bad frame of the card's, or kReadNoDatagram.
    int Read(std::uint8_t* buffer, int capacity) override;
    void Close() override;

    // The address the last datagram Read took came from, in network byte order; 0
    // before the first.
    std::uint32_t LastSender() const { return m_lastSender; }

    // A unicast port takes a reply only from the card it was opened to, at its port;
    // this names one more sender whose replies count as the card's (a card that
    // answers from the address it was just given).
    void AcceptAlso(std::uint32_t address, std::uint16_t port);

    // How many datagrams the reads since Open passed over: on a unicast port, every
    // one from another sender and every one of the card's that is not a sound frame.
    std::uint32_t Skipped() const { return m_skipped; }

    // The addresses of this PC the port sends from when bound; empty when unbound.
    const std::vector<std::uint32_t>& LocalAddresses() const { return m_localAddresses; }

private:
    struct Sender {
        std::uint32_t address = 0;
        std::uint16_t port = 0;
    };

    // Whether a datagram of that sender is the card's (always on a broadcast port).
    bool FromCard(std::uint32_t address, std::uint16_t port) const;
    // Sets the receive time-out to what is left until deadline; false when nothing is.
    bool WaitAtMostUntil(std::chrono::steady_clock::time_point deadline);

    SocketApi& m_sockets;
    int m_socket = -1;
    std::uint32_t m_destinationAddress = 0;
    std::uint16_t m_destinationPort = 0;
    std::vector<std::uint32_t> m_localAddresses;
    std::uint32_t m_lastSender = 0;
    bool m_sendFromEach = false;
    bool m_unicast = false;
    std::vector<Sender> m_cardSenders;
    std::uint32_t m_skipped = 0;
    bool m_timeoutCut = false;  // the receive time-out is below 500 ms
};
