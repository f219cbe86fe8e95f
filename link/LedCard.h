#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "link/Clock.h"
#include "link/PortBase.h"
#include "link/PortFactory.h"
#include "link/Protocol.h"

// Runs the card commands over one attached port, with a bounded number of attempts.
// Made for one task: open, one operation, destroyed.
class CLedCard {
public:
    explicit CLedCard(PortFactory ports = PortFactory(), const Clock& clock = Clock::System());
    virtual ~CLedCard();
    CLedCard(const CLedCard&) = delete;
    CLedCard& operator=(const CLedCard&) = delete;

    // Opens a UDP port (address null: broadcast); with handshake, also checks the link.
    virtual bool OpenNet(const char* address, std::uint16_t port, bool handshake, bool bind);
    virtual void Close();

    // Sends one request and reads one reply, with retries: the reply's length (0 when
    // no reply is wanted) or a negative code (LinkCodes.h).
    int Transact(const std::uint8_t* request, int length, std::uint8_t* reply, int capacity);
    bool Handshake();
    bool SetNetParam(const NetParam& parameters);
    bool SendTime();
    // Appends one record per answer, in order of arrival; false on a bad answer (the
    // records collected so far stay in the list).
    bool FindCards(std::vector<CardNetInfo>& list);

    int m_expectedFamily = 0;
    int m_baudFallback = 0;
    int m_attempts = 3;

private:
    PortFactory m_ports;
    const Clock& m_clock;
    std::unique_ptr<CPortBase> m_port;
};
