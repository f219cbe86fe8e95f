#include "base/SocketApi.h"

#include <winsock2.h>

// Each of these needs winsock2.h before it.
#include <iphlpapi.h>
#include <mswsock.h>
#include <ws2tcpip.h>

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

// What a port's sockets are set to, so that a socket bound later for another of the
// PC's addresses is set as the first.
struct Settings {
    int broadcast = -1;
    DWORD receiveTimeoutMs = 0;
    DWORD sendTimeoutMs = 0;
    int receiveBuffer = -1;
    int sendBuffer = -1;
};

// One port: a single socket, or, for a broadcast port, one socket for each address of
// the PC it sends from. Winsock takes no source named per send, and a socket bound to
// an adapter's address also receives the broadcasts that reach that adapter.
struct Port {
    std::vector<SOCKET> sockets;
    std::vector<std::uint32_t> sources;  // the address each socket is bound to
    Settings settings;
};

bool Apply(SOCKET socket, const Settings& settings) {
    const auto set = [socket](int name, const void* value, int length) {
        return setsockopt(socket, SOL_SOCKET, name, static_cast<const char*>(value), length) == 0;
    };
    return (settings.broadcast < 0 || set(SO_BROADCAST, &settings.broadcast, sizeof(int))) &&
           set(SO_RCVTIMEO, &settings.receiveTimeoutMs, sizeof(DWORD)) &&
           set(SO_SNDTIMEO, &settings.sendTimeoutMs, sizeof(DWORD)) &&
           (settings.receiveBuffer < 0 || set(SO_RCVBUF, &settings.receiveBuffer, sizeof(int))) &&
           (settings.sendBuffer < 0 || set(SO_SNDBUF, &settings.sendBuffer, sizeof(int)));
}

SOCKET NewSocket() {
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket == INVALID_SOCKET) {
        return socket;
    }
    // A card that is gone answers a datagram with an ICMP "port unreachable", which
    // Winsock would report on the next receive as a reset of a connection that UDP
    // does not have; the read then waits for the next reply instead.
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr,
             nullptr);
    return socket;
}

class WinsockSocketApi : public SocketApi {
public:
    WinsockSocketApi() {
        WSADATA data;
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }

    int Open() override {
        if (!m_started) {
            return -1;
        }
        const SOCKET socket = NewSocket();
        if (socket == INVALID_SOCKET) {
            return -1;
        }
        const std::lock_guard lock(m_mutex);
        const int id = m_nextId++;
        m_ports[id].sockets.push_back(socket);
        return id;
    }

    bool SetOption(int id, Option option, int value) override {
        const std::lock_guard lock(m_mutex);
        const auto port = m_ports.find(id);
        if (port == m_ports.end()) {
            return false;
        }
        Settings& settings = port->second.settings;
        switch (option) {
            case Option::Broadcast:
                settings.broadcast = value;
                break;
            case Option::ReceiveTimeoutMs:
                settings.receiveTimeoutMs = static_cast<DWORD>(value);
                break;
            case Option::SendTimeoutMs:
                settings.sendTimeoutMs = static_cast<DWORD>(value);
                break;
            case Option::ReceiveBuffer:
                settings.receiveBuffer = value;
                break;
            case Option::SendBuffer:
                settings.sendBuffer = value;
                break;
            case Option::ReceiveBufferForce:
                return false;  // Winsock has no cap to go past
        }
        for (const SOCKET socket : port->second.sockets) {
            if (!Apply(socket, settings)) {
                return false;
            }
        }
        return true;
    }

    bool Bind(int id, std::uint32_t address, std::uint16_t port) override {
        return BindSources(id, {address}, port);
    }

    bool BindSources(int id, const std::vector<std::uint32_t>& sources,
                     std::uint16_t number) override {
        const std::lock_guard lock(m_mutex);
        const auto port = m_ports.find(id);
        if (port == m_ports.end() || sources.empty() || !port->second.sources.empty()) {
            return false;
        }
        Port& bound = port->second;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (i == bound.sockets.size()) {
                const SOCKET socket = NewSocket();
                if (socket == INVALID_SOCKET) {
                    return false;
                }
                bound.sockets.push_back(socket);
                if (!Apply(socket, bound.settings)) {
                    return false;
                }
            }
            const sockaddr_in local = MakeAddress(sources[i], number);
            if (bind(bound.sockets[i], reinterpret_cast<const sockaddr*>(&local), sizeof local) !=
                0) {
                return false;
            }
            bound.sources.push_back(sources[i]);
        }
        return true;
    }

    long SendTo(int id, const std::uint8_t* data, std::size_t length, std::uint32_t address,
                std::uint16_t number, std::uint32_t source) override {
        SOCKET socket = INVALID_SOCKET;
        {
            const std::lock_guard lock(m_mutex);
            const auto port = m_ports.find(id);
            if (port == m_ports.end()) {
                return -1;
            }
            const Port& bound = port->second;
            socket = bound.sockets.front();
            for (std::size_t i = 0; i < bound.sources.size(); ++i) {
                if (bound.sources[i] == source) {
                    socket = bound.sockets[i];
                }
            }
        }
        const sockaddr_in destination = MakeAddress(address, number);
        return sendto(socket, reinterpret_cast<const char*>(data), static_cast<int>(length), 0,
                      reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    }

    long ReceiveFrom(int id, std::uint8_t* buffer, std::size_t capacity, std::uint32_t* from,
                     std::uint16_t* fromPort) override {
        std::vector<SOCKET> sockets;
        DWORD timeoutMs = 0;
        {
            const std::lock_guard lock(m_mutex);
            const auto port = m_ports.find(id);
            if (port == m_ports.end()) {
                return -1;
            }
            sockets = port->second.sockets;
            timeoutMs = port->second.settings.receiveTimeoutMs;
        }
        SOCKET ready = sockets.front();
        if (sockets.size() > 1) {
            // Several sockets wait together, bounded by the port's receive time-out.
            fd_set readable;
            FD_ZERO(&readable);
            for (const SOCKET socket : sockets) {
                FD_SET(socket, &readable);
            }
            timeval timeout{static_cast<long>(timeoutMs / 1000),
                            static_cast<long>(timeoutMs % 1000) * 1000};
            if (select(0, &readable, nullptr, nullptr, timeoutMs == 0 ? nullptr : &timeout) <= 0) {
                return -1;
            }
            for (const SOCKET socket : sockets) {
                if (FD_ISSET(socket, &readable)) {
                    ready = socket;
                    break;
                }
            }
        }
        sockaddr_in sender{};
        int senderLength = sizeof sender;
        long received = recvfrom(ready, reinterpret_cast<char*>(buffer), static_cast<int>(capacity),
                                 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (received < 0) {
            // A datagram that did not fit: its first capacity bytes are stored, and
            // Winsock does not say how long it was; one byte more says that it was longer.
            if (WSAGetLastError() != WSAEMSGSIZE) {
                return -1;
            }
            received = static_cast<long>(capacity) + 1;
        }
        if (from != nullptr) {
            *from = sender.sin_addr.s_addr;
        }
        if (fromPort != nullptr) {
            *fromPort = ntohs(sender.sin_port);
        }
        return received;
    }

    void Close(int id) override {
        std::vector<SOCKET> sockets;
        {
            const std::lock_guard lock(m_mutex);
            const auto port = m_ports.find(id);
            if (port == m_ports.end()) {
                return;
            }
            sockets = std::move(port->second.sockets);
            m_ports.erase(port);
        }
        for (const SOCKET socket : sockets) {
            shutdown(socket, SD_BOTH);
            closesocket(socket);
        }
    }

    bool Solicit(std::uint32_t address) override {
        // One socket for the life of the process, shared by every thread that asks.
        static const SOCKET solicitor = m_started ? NewSocket() : INVALID_SOCKET;
        const sockaddr_in destination = MakeAddress(address, kDiscardPort);
        return solicitor != INVALID_SOCKET &&
               sendto(solicitor, nullptr, 0, 0, reinterpret_cast<const sockaddr*>(&destination),
                      sizeof destination) == 0;
    }

    std::vector<Neighbour> Neighbours(std::span<const std::uint32_t> addresses) override {
        std::vector<Neighbour> states(addresses.size(), Neighbour::Unknown);
        // The table of IP Helper's first version: the one Wine fills from the system's.
        ULONG size = 0;
        if (GetIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER) {
            return states;
        }
        std::vector<unsigned char> buffer(size);
        auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
        if (GetIpNetTable(table, &size, FALSE) != NO_ERROR) {
            return states;
        }
        std::unordered_map<std::uint32_t, Neighbour> known;
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_IPNETROW& row = table->table[i];
            const bool resolved = row.dwType != MIB_IPNET_TYPE_INVALID && row.dwPhysAddrLen > 0;
            auto [it, added] =
                known.emplace(row.dwAddr, resolved ? Neighbour::Resolved : Neighbour::Unresolved);
            if (!added && resolved) {
                it->second = Neighbour::Resolved;
            }
        }
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (const auto it = known.find(addresses[i]); it != known.end()) {
                states[i] = it->second;
            }
        }
        return states;
    }

private:
    bool m_started = false;
    std::mutex m_mutex;
    std::map<int, Port> m_ports;
    int m_nextId = 1;
};

}  // namespace

SocketApi& SocketApi::System() {
    // Never destroyed, nor Winsock released: correction workers may still be sending
    // while the process exits.
    static WinsockSocketApi* const sockets = new WinsockSocketApi;
    return *sockets;
}
