#pragma once

#include <cstdint>

#include "link/PortBase.h"
#include "link/SocketApi.h"

constexpr std::uint16_t kCardUdpPort = 5005;

// Frames as UDP datagrams, to 255.255.255.255 (broadcast) or to one card's address.
class CPortUDP : public CPortBase {
public:
    explicit CPortUDP(SocketApi& sockets = SocketApi::Posix());
    ~CPortUDP() override;
    CPortUDP(const CPortUDP&) = delete;
    CPortUDP& operator=(const CPortUDP&) = delete;

    // address: dotted IPv4 text, or null for a broadcast. bind: bind the socket to
    // GetLocalIp() and the same port, so that replies to broadcasts reach us and our
    // own broadcasts are filtered out on reading.
    bool Open(const char* address, std::uint16_t port, bool bind);

    // Widens the receive buffer of an open port (discovery takes the answers of
    // thousands of cards at once). False when the port is closed or the system refuses.
    bool SetReceiveBuffer(int bytes);

    int GetPortType() const override { return kPortUdp; }
    bool IsOpen() const override { return m_socket >= 0; }
    bool Write(const std::uint8_t* data, int length) override;
    int Read(std::uint8_t* buffer, int capacity) override;
    void Close() override;

    std::uint32_t LocalAddress() const { return m_localAddress; }

private:
    SocketApi& m_sockets;
    int m_socket = -1;
    std::uint32_t m_destinationAddress = 0;
    std::uint16_t m_destinationPort = 0;
    std::uint32_t m_localAddress = 0;
};
