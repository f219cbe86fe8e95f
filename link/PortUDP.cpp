#include "link/PortUDP.h"

#include <algorithm>
#include <cstring>

#include "link/IpAddress.h"
#include "link/LinkCodes.h"
#include "link/LocalIp.h"

namespace {

constexpr int kTimeoutMs = 500;
using Steady = std::chrono::steady_clock;
constexpr int kSocketBufferSize = 2048;
constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFF;

}  // namespace

CPortUDP::CPortUDP(SocketApi& sockets) : m_sockets(sockets) {}

CPortUDP::~CPortUDP() {
    Close();
}

bool CPortUDP::Open(const char* address, std::uint16_t port, bool bind) {
    Close();
    std::uint32_t destination = kBroadcastAddress;
    if (address != nullptr) {
        // Every part decimal, as the address check reads it: 10.78.0.010 is 10.78.0.10.
        const auto bytes = IpAddressBytes(address);
        if (!bytes) {
            return false;
        }
        std::memcpy(&destination, bytes->data(), bytes->size());
    }
    m_socket = m_sockets.Open();
    if (m_socket < 0) {
        return false;
    }
    m_destinationAddress = destination;
    m_destinationPort = port;
    m_unicast = address != nullptr;
    m_cardSenders.assign({{destination, port}});
    m_skipped = 0;
    m_timeoutCut = false;
    if (address == nullptr && !m_sockets.SetOption(m_socket, SocketApi::Option::Broadcast, 1)) {
        return false;
    }
    m_localAddresses.clear();
    m_sendFromEach = false;
    if (bind) {
        // Bound to one unicast address, a socket receives no broadcast on every system:
        // a broadcast port is bound for all the addresses it sends from.
        m_sendFromEach = address == nullptr;
        m_localAddresses =
            m_sendFromEach ? GetBroadcastSources() : std::vector<std::uint32_t>{GetLocalIp()};
        if (m_localAddresses.empty() ||
            !(m_sendFromEach ? m_sockets.BindSources(m_socket, m_localAddresses, port)
                             : m_sockets.Bind(m_socket, m_localAddresses.front(), port))) {
            return false;
        }
    }
    return m_sockets.SetOption(m_socket, SocketApi::Option::ReceiveTimeoutMs, kTimeoutMs) &&
           m_sockets.SetOption(m_socket, SocketApi::Option::SendTimeoutMs, kTimeoutMs) &&
           m_sockets.SetOption(m_socket, SocketApi::Option::ReceiveBuffer, kSocketBufferSize) &&
           m_sockets.SetOption(m_socket, SocketApi::Option::SendBuffer, kSocketBufferSize);
}

bool CPortUDP::SetReceiveBuffer(int bytes) {
    if (!IsOpen()) {
        return false;
    }
    // The plain option is capped by the system; the forced one is not, but needs rights.
    return m_sockets.SetOption(m_socket, SocketApi::Option::ReceiveBufferForce, bytes) ||
           m_sockets.SetOption(m_socket, SocketApi::Option::ReceiveBuffer, bytes);
}

bool CPortUDP::Write(const std::uint8_t* data, int length) {
    if (!IsOpen() || data == nullptr) {
        return false;
    }
    const int frameLength = BuildFrame(data, length, kPcAddress, kUdpCardAddress);
    if (frameLength == 0) {
        return false;
    }
    const auto sendFrom = [&](std::uint32_t source) {
        return m_sockets.SendTo(m_socket, m_frame.data(), static_cast<std::size_t>(frameLength),
                                m_destinationAddress, m_destinationPort, source) == frameLength;
    };
    if (!m_sendFromEach) {
        return sendFrom(0);
    }
    // Whole only when it left by every adapter.
    bool whole = true;
    for (const std::uint32_t source : m_localAddresses) {
        whole = sendFrom(source) && whole;
    }
    return whole;
}

void CPortUDP::AcceptAlso(std::uint32_t address, std::uint16_t port) {
    m_cardSenders.push_back({address, port});
}

bool CPortUDP::FromCard(std::uint32_t address, std::uint16_t port) const {
    return !m_unicast ||
           std::any_of(m_cardSenders.begin(), m_cardSenders.end(), [&](const Sender& sender) {
               return sender.address == address && sender.port == port;
           });
}

bool CPortUDP::WaitAtMostUntil(Steady::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) {
        return false;
    }
    m_timeoutCut = true;
    return m_sockets.SetOption(m_socket, SocketApi::Option::ReceiveTimeoutMs,
                               static_cast<int>(left.count()));
}

int CPortUDP::Read(std::uint8_t* buffer, int capacity) {
    if (!IsOpen() || buffer == nullptr) {
        return kReadNotOpen;
    }
    // A read that passed over datagrams left a shorter wait behind.
    if (m_timeoutCut) {
        m_timeoutCut = false;
        if (!m_sockets.SetOption(m_socket, SocketApi::Option::ReceiveTimeoutMs, kTimeoutMs)) {
            return kReadNoDatagram;
        }
    }
    const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(kTimeoutMs);
    int result = kReadNoDatagram;
    // Every datagram passed over shortens the wait for the next to what is left.
    for (bool first = true; first || WaitAtMostUntil(deadline); first = false) {
        // Zeroed for every datagram, so that the CRC check fails on a short one.
        m_frame.fill(0);
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        const long received =
            m_sockets.ReceiveFrom(m_socket, m_frame.data(), m_frame.size(), &from, &fromPort);
        if (received < 0) {
            return result;
        }
        // Our own broadcast, come back to us.
        if (std::find(m_localAddresses.begin(), m_localAddresses.end(), from) !=
            m_localAddresses.end()) {
            continue;
        }
        // Another host's datagram says nothing of the card.
        if (!FromCard(from, fromPort)) {
            ++m_skipped;
            continue;
        }
        m_lastSender = from;
        int length = received == 0 || received > static_cast<long>(m_frame.size())
                         ? kReadNoDatagram
                         : CheckFrame(m_frame, capacity);
        // Cut before the end of its CRC, it fails the check even where the zeros after
        // it happen to match the CRC.
        if (length >= 0 && received < length + kFrameEnvelope - 1) {
            length = kReadBadCrc;
        }
        if (length >= 0) {
            std::copy_n(m_frame.begin() + kPayloadOffset, length, buffer);
            return length;
        }
        // A search takes every answer as it comes; a card's port waits for its reply.
        if (!m_unicast) {
            return length;
        }
        ++m_skipped;
        result = length;
    }
    return result;
}

void CPortUDP::Close() {
    if (IsOpen()) {
        m_sockets.Close(m_socket);
        m_socket = -1;
    }
}
