/*
 * Lists the IPv4 addresses of the interfaces that are up, loopback left out, and looks up or
 * provokes entries in the kernel's ARP table. One unbound datagram socket, held for the table
 * object's life, serves both the ARP query and the empty datagram that makes the kernel resolve a
 * neighbour. A caller checks that the socket was made before relying on either.
 */
#include "base/Adapters.h"

#include "base/SocketApi.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<AdapterAddress> AdapterAddresses() {
    std::vector<AdapterAddress> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return addresses;
    }
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // getifaddrs may list an interface without an address, so the null test must come before
        // the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr ||
            entry->ifa_addr->sa_family != AF_INET || !(flags & IFF_UP) || (flags & IFF_LOOPBACK)) {
            continue;
        }
        // A secondary address carries a label such as "eth0:1".
        const std::string name(entry->ifa_name);
        addresses.push_back(
            {name.substr(0, name.find(':')),
             reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr,
             reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr,
             (flags & IFF_BROADCAST) != 0, (flags & IFF_NOARP) == 0});
    }
    freeifaddrs(interfaces);
    return addresses;
}

NeighbourTable::NeighbourTable()
    : m_socket(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}

NeighbourTable::~NeighbourTable() {
    if (m_socket >= 0) {
        close(static_cast<int>(m_socket));
    }
}

bool NeighbourTable::Ready() const {
    return m_socket >= 0;
}

std::string NeighbourTable::Entry(const AdapterAddress& on, std::uint32_t address) const {
    arpreq request{};
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    std::memcpy(&request.arp_pa, &target, sizeof target);
    // The request starts zeroed and the copy stops one byte short, so a long name still ends in a
    // zero.
    std::strncpy(request.arp_dev, on.adapter.c_str(), sizeof request.arp_dev - 1);
    // An entry still being resolved can be found too; without ATF_COM its hardware address is not
    // valid yet.
    if (ioctl(static_cast<int>(m_socket), SIOCGARP, &request) != 0 ||
        (request.arp_flags & ATF_COM) == 0) {
        return {};
    }
    const auto* mac = reinterpret_cast<const unsigned char*>(request.arp_ha.sa_data);
    // Six pairs of digits, five dashes and the closing zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

bool NeighbourTable::AskFor(std::uint32_t address) const {
    sockaddr_in discard{};
    discard.sin_family = AF_INET;
    discard.sin_port = htons(kDiscardPort);
    discard.sin_addr.s_addr = address;
    // An empty datagram succeeds with 0 bytes sent. Only a send that would block gives false; any
    // other error counts as asked, so the caller does not take it for a full queue.
    return sendto(static_cast<int>(m_socket), nullptr, 0, MSG_DONTWAIT,
                  reinterpret_cast<sockaddr*>(&discard), sizeof discard) == 0 ||
           (errno != EAGAIN && errno != EWOULDBLOCK);
}
