#pragma once

#include <memory>

#include "base/SocketApi.h"
#include "link/PortCom.h"
#include "link/PortUDP.h"

// Makes the ports a card object opens. UDP ports talk through the given sockets, so
// a test can stand in for the network and for a card; serial ports open the
// system's devices (a test gives them one side of a pseudo-terminal).
class PortFactory {
public:
    explicit PortFactory(SocketApi& sockets = SocketApi::System()) : m_sockets(&sockets) {}

    std::unique_ptr<CPortUDP> MakeUdp() const { return std::make_unique<CPortUDP>(*m_sockets); }
    std::unique_ptr<CPortCom> MakeCom() const { return std::make_unique<CPortCom>(); }

private:
    SocketApi* m_sockets;
};
