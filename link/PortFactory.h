#pragma once

#include <memory>

#include "link/PortUDP.h"
#include "link/SocketApi.h"

// Makes the ports a card object opens. UDP ports talk through the given sockets, so
// a test can stand in for the network and for a card.
class PortFactory {
public:
    explicit PortFactory(SocketApi& sockets = SocketApi::Posix()) : m_sockets(&sockets) {}

    std::unique_ptr<CPortUDP> MakeUdp() const { return std::make_unique<CPortUDP>(*m_sockets); }

private:
    SocketApi* m_sockets;
};
