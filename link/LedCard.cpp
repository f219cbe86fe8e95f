#include "link/LedCard.h"

#include <algorithm>
#include <cstring>

#include "link/CardModel.h"
#include "link/LinkCodes.h"
#include "link/PortUDP.h"

namespace {

// Room for the answers of a few thousand cards arriving at once: each small
// datagram is charged at its kernel size, about a kilobyte or more.
constexpr int kDiscoveryReceiveBuffer = 8 * 1024 * 1024;

bool IsReply(const std::uint8_t* reply, int length, std::uint8_t command) {
    return length >= 2 && reply[0] == command && reply[1] == 0x00;
}

CardNetInfo RecordOf(const std::uint8_t* reply, int length) {
    CardNetInfo info;
    std::copy(reply + 2, reply + length, info.bytes.begin());
    return info;
}

}  // namespace

CLedCard::CLedCard(PortFactory ports, const Clock& clock) : m_ports(ports), m_clock(clock) {}

CLedCard::~CLedCard() = default;

template <typename Device>
bool CLedCard::OpenComPort(const Device& device, int baud, std::uint16_t cardAddress) {
    Close();
    auto com = m_ports.MakeCom();
    CPortCom& opened = *com;
    // Attached even when opening fails, until Close or destruction.
    m_port = std::move(com);
    if (!opened.Open(device, baud, cardAddress)) {
        m_failure = LinkFailure::SocketError;
        return false;
    }
    if (Handshake()) {
        return true;
    }
    if (m_baudFallback == 0) {
        return false;
    }
    return opened.SetBaudRate(baud == 9600 ? 57600 : 9600) && Handshake();
}

bool CLedCard::OpenCom(int number, int baud, std::uint16_t cardAddress) {
    return OpenComPort(number, baud, cardAddress);
}

bool CLedCard::OpenCom(const std::string& device, int baud, std::uint16_t cardAddress) {
    return OpenComPort(device, baud, cardAddress);
}

CPortCom::OpenFailure CLedCard::ComOpenFailure() const {
    if (!m_port || m_port->GetPortType() != kPortSerial) {
        return CPortCom::OpenFailure::None;
    }
    return static_cast<const CPortCom&>(*m_port).LastOpenFailure();
}

bool CLedCard::OpenNet(const char* address, std::uint16_t port, bool handshake, bool bind) {
    Close();
    auto udp = m_ports.MakeUdp();
    CPortUDP& opened = *udp;
    // Attached even when opening fails, until Close or destruction.
    m_port = std::move(udp);
    if (!opened.Open(address, port, bind)) {
        m_failure = LinkFailure::SocketError;
        return false;
    }
    m_failure = LinkFailure::None;
    return !handshake || Handshake();
}

void CLedCard::Close() {
    m_port.reset();
}

int CLedCard::Transact(const std::uint8_t* request, int length, std::uint8_t* reply, int capacity) {
    if (!m_port || !m_port->IsOpen()) {
        return kTransactNoPort;
    }
    if (request == nullptr) {
        return kTransactNoRequest;
    }
    int result = kTransactNoAttempt;
    for (int attempt = 0; attempt < m_attempts; ++attempt) {
        if (!m_port->Write(request, length)) {
            result = kTransactSendFailed;
            continue;
        }
        if (reply == nullptr || capacity == 0) {
            return 0;
        }
        result = m_port->Read(reply, capacity);
        if (result >= 0) {
            return result;
        }
    }
    return result;
}

bool CLedCard::Accepted(const std::uint8_t* reply, int length, std::uint8_t command) {
    m_failure = ReplyFailure(reply, length, command);
    return m_failure == LinkFailure::None;
}

bool CLedCard::Handshake() {
    const std::uint8_t request = CMD_HANDSHAKE;
    std::uint8_t reply[2] = {};
    return Accepted(reply, Transact(&request, 1, reply, sizeof reply), CMD_HANDSHAKE);
}

bool CLedCard::SendTime() {
    const auto body = BuildSetTimeBody(m_clock.LocalNow());
    if (!m_port || !m_port->IsOpen()) {
        return false;
    }
    for (int attempt = 0; attempt < m_attempts; ++attempt) {
        if (m_port->Write(body.data(), kSetTimeBodySize)) {
            return true;
        }
    }
    return false;
}

bool CLedCard::FindCards(std::vector<CardNetInfo>& list, const FindLimits& limits, FindEnd* end,
                         std::uint32_t* badSender) {
    if (!m_port || !m_port->IsOpen() || m_port->GetPortType() != kPortUdp) {
        return false;
    }
    // The answers of every card on the segment arrive in one burst; a small buffer
    // drops most of them. When the system refuses, discovery goes on with what it has.
    auto& udp = static_cast<CPortUDP&>(*m_port);
    udp.SetReceiveBuffer(kDiscoveryReceiveBuffer);
    const std::uint8_t request = CMD_QUERY;
    if (Transact(&request, 1, nullptr, 0) < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    FindEnd stop = FindEnd::Silence;
    std::size_t answers = 0;
    std::uint8_t reply[kQueryReplySize] = {};
    for (int length = m_port->Read(reply, sizeof reply); length > 0;
         length = m_port->Read(reply, sizeof reply)) {
        if (!IsReply(reply, length, CMD_QUERY)) {
            if (end != nullptr) {
                *end = FindEnd::BadAnswer;
            }
            if (badSender != nullptr) {
                *badSender = udp.LastSender();
            }
            return false;
        }
        list.push_back(RecordOf(reply, length));
        if (++answers >= limits.answers) {
            stop = FindEnd::AnswerLimit;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            stop = FindEnd::TimeLimit;
            break;
        }
    }
    if (end != nullptr) {
        *end = stop;
    }
    return true;
}

bool CLedCard::SetNetParam(const NetParam& parameters) {
    const std::uint8_t query = CMD_QUERY;
    std::uint8_t identity[kQueryReplySize] = {};
    const int length = Transact(&query, 1, identity, sizeof identity);
    // The card must tell its type: a reply cut short before the type code would read
    // as code 0, family 21, and let a card of any family through.
    constexpr int kTypeCodeEnd = 4;
    if (!Accepted(identity, length, CMD_QUERY)) {
        return false;
    }
    // A card of another family is not the card that was asked for.
    if (length < kTypeCodeEnd ||
        GetCardFamily(RecordOf(identity, length).TypeCode()) != m_expectedFamily) {
        m_failure = LinkFailure::WrongAnswer;
        return false;
    }
    // The card may answer from the address and port it takes.
    if (m_port->GetPortType() == kPortUdp) {
        std::uint32_t newAddress = 0;
        std::memcpy(&newAddress, parameters.ipAddress.data(), parameters.ipAddress.size());
        static_cast<CPortUDP&>(*m_port).AcceptAlso(newAddress, parameters.udpPort);
    }
    std::uint8_t request[1 + 17];
    request[0] = CMD_SET_NET;
    const auto encoded = parameters.Encode();
    std::copy(encoded.begin(), encoded.end(), request + 1);
    std::uint8_t reply[2] = {};
    return Accepted(reply, Transact(request, sizeof request, reply, sizeof reply), CMD_SET_NET);
}
