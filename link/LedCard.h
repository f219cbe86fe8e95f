#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/LinkFailure.h"
#include "link/PortBase.h"
#include "link/PortFactory.h"
#include "link/Protocol.h"

// Bounds of one search, so that hosts that never stop answering cannot hold it open.
struct FindLimits {
    std::chrono::milliseconds time{10000};
    std::size_t answers = 65536;
};

// Why a search stopped: the usual pause without an answer, or one of its limits.
// Why a search ended: the cards fell silent, a limit was reached, or an answer could
// not be read.
enum class FindEnd { Silence, TimeLimit, AnswerLimit, BadAnswer };

// Runs the card commands over one attached port, with a bounded number of attempts.
// Made for one task: open, one operation, destroyed.
class CLedCard {
public:
    explicit CLedCard(PortFactory ports = PortFactory(), const Clock& clock = Clock::System());
    virtual ~CLedCard();
    CLedCard(const CLedCard&) = delete;
    CLedCard& operator=(const CLedCard&) = delete;

    // Opens a serial port to the card at cardAddress, by COM number (1..1024) or by
    // device path, and checks the link with the handshake. With m_baudFallback set,
    // a failed handshake is tried once more at the other rate (57600 after 9600,
    // 9600 after any other).
    virtual bool OpenCom(int number, int baud, std::uint16_t cardAddress);
    virtual bool OpenCom(const std::string& device, int baud, std::uint16_t cardAddress);
    // Why the attached serial port failed to open; None for any other port.
    CPortCom::OpenFailure ComOpenFailure() const;

    // Opens a UDP port (address null: broadcast); with handshake, also checks the link.
    virtual bool OpenNet(const char* address, std::uint16_t port, bool handshake, bool bind);
    virtual void Close();

    // Sends one request and reads one reply, with retries: the reply's length (0 when
    // no reply is wanted) or a negative code (LinkCodes.h).
    int Transact(const std::uint8_t* request, int length, std::uint8_t* reply, int capacity);
    bool Handshake();
    bool SetNetParam(const NetParam& parameters);
    bool SendTime();
    // Appends one record per answer, in order of arrival, until a receive time-out
    // passes without one or a limit is reached; end (when given) tells which. False on
    // a bad answer, which ends the search: the records collected so far stay in the
    // list, end is BadAnswer and badSender (when given) the address it came from, in
    // network byte order.
    bool FindCards(std::vector<CardNetInfo>& list, const FindLimits& limits = {},
                   FindEnd* end = nullptr, std::uint32_t* badSender = nullptr);

    // Why the last opening, Handshake or SetNetParam failed: the read code of its last
    // attempt, or the reply that was not the answer. None after a success.
    LinkFailure LastFailure() const { return m_failure; }

    int m_expectedFamily = 0;
    int m_baudFallback = 0;
    int m_attempts = 3;

private:
    template <typename Device>
    bool OpenComPort(const Device& device, int baud, std::uint16_t cardAddress);
    // Whether reply (length bytes, or a negative read code) accepts command; when not,
    // keeps why in m_failure.
    bool Accepted(const std::uint8_t* reply, int length, std::uint8_t command);

    PortFactory m_ports;
    const Clock& m_clock;
    std::unique_ptr<CPortBase> m_port;
    LinkFailure m_failure = LinkFailure::None;
};
