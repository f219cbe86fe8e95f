#pragma once

#include <cstdint>
#include <vector>

#include "link/PortBase.h"
#include "base/SocketApi.h"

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
    int Read(std::uint8_t* buffer, int capacity) override;
    void Close() override;

    // The address the last datagram Read took came from, in network byte order; 0
    // before the first.
    std::uint32_t LastSender() const { return m_lastSender; }

    // The addresses of this PC the port sends from when bound; empty when unbound.
    const std::vector<std::uint32_t>& LocalAddresses() const { return m_localAddresses; }

private:
    SocketApi& m_sockets;
    int m_socket = -1;
    std::uint32_t m_destinationAddress = 0;
    std::uint16_t m_destinationPort = 0;
    std::vector<std::uint32_t> m_localAddresses;
    std::uint32_t m_lastSender = 0;
    bool m_sendFromEach = false;
};
