/*
 * Lists the IPv4 addresses of the adapters that are up, and looks up the hardware address of a
 * neighbour on one of them. AskFor sends an empty datagram that makes the system resolve an
 * address, and Entry then finds the outcome in the system's table, matching rows by the interface
 * index that AdapterAddresses stored as text. AskFor needs the probe socket, whose presence Ready
 * tells; Entry does not.
 */
#include "base/Adapters.h"

#include "base/SocketApi.h"

#include <winsock2.h>

// Each of these needs winsock2.h before it.
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <vector>

namespace {

// Winsock for the probe socket, started once for the process.
bool StartWinsock() {
    // The outcome of the first call is kept, so a failed start is not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

std::vector<AdapterAddress> AdapterAddresses() {
    std::vector<AdapterAddress> addresses;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // When the buffer is too small the call writes the needed size to size, and the next round
    // grows to it. Adapters may be added in between, hence several rounds; after four the list
    // comes back empty.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return addresses;
    }
    // The list's pointers lead into buffer, which must not be resized during the walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) {
                continue;
            }
            ULONG mask = 0;
            ConvertLengthToIpv4Mask(unicast->OnLinkPrefixLength, &mask);
            const bool pointToPoint = adapter->IfType == IF_TYPE_PPP;
            addresses.push_back({std::to_string(adapter->IfIndex),
                                 reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr,
                                 mask, !pointToPoint, !pointToPoint});
        }
    }
    return addresses;
}

NeighbourTable::NeighbourTable() : m_socket(static_cast<std::intptr_t>(INVALID_SOCKET)) {
    if (!StartWinsock()) {
        return;
    }
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    u_long nonBlocking = 1;
    if (probe != INVALID_SOCKET && ioctlsocket(probe, FIONBIO, &nonBlocking) != 0) {
        closesocket(probe);
        return;
    }
    // A failed socket call stores INVALID_SOCKET here, so Ready stays false.
    m_socket = static_cast<std::intptr_t>(probe);
}

NeighbourTable::~NeighbourTable() {
    if (Ready()) {
        closesocket(static_cast<SOCKET>(m_socket));
    }
}

bool NeighbourTable::Ready() const {
    return static_cast<SOCKET>(m_socket) != INVALID_SOCKET;
}

std::string NeighbourTable::Entry(const AdapterAddress& on, std::uint32_t address) const {
    // The table of IP Helper's first version: the one Wine fills from the system's.
    ULONG size = 0;
    // The call without a buffer only asks for the size; an empty table ends here. If the table
    // outgrows that size before the second call, the neighbour reads as not found.
    if (GetIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER) {
        return {};
    }
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
    if (GetIpNetTable(table, &size, FALSE) != NO_ERROR) {
        return {};
    }
    const std::string index = on.adapter;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPNETROW& row = table->table[i];
        if (row.dwAddr != address || std::to_string(row.dwIndex) != index ||
            row.dwPhysAddrLen != 6 || row.dwType == MIB_IPNET_TYPE_INVALID) {
            continue;
        }
        const BYTE* mac = row.bPhysAddr;
        // Six pairs of digits, five dashes and the closing zero make 18.
        char text[18];
        std::snprintf(text, sizeof text, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", mac[0], mac[1], mac[2],
                      mac[3], mac[4], mac[5]);
        return text;
    }
    return {};
}

// False only when the send would block; any other error counts as asked, so true does not prove
// that a datagram left.
bool NeighbourTable::AskFor(std::uint32_t address) const {
    sockaddr_in discard{};
    discard.sin_family = AF_INET;
    discard.sin_port = htons(kDiscardPort);
    discard.sin_addr.s_addr = address;
    return sendto(static_cast<SOCKET>(m_socket), nullptr, 0, 0,
                  reinterpret_cast<const sockaddr*>(&discard), sizeof discard) == 0 ||
           WSAGetLastError() != WSAEWOULDBLOCK;
}
