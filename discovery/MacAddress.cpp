#include "discovery/MacAddress.h"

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
#include <thread>

#include "base/FileDescriptor.h"

namespace {

constexpr std::uint16_t kDiscardPort = 9;
constexpr std::chrono::milliseconds kPollInterval{5};

struct Subnet {
    std::string interfaceName;
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
};

// The IPv4 subnets of the interfaces that are up and resolve neighbours.
std::vector<Subnet> LocalSubnets() {
    std::vector<Subnet> subnets;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return subnets;
    }
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr ||
            entry->ifa_addr->sa_family != AF_INET || !(flags & IFF_UP) ||
            (flags & (IFF_LOOPBACK | IFF_NOARP))) {
            continue;
        }
        const std::string name(entry->ifa_name);
        subnets.push_back(
            {name.substr(0, name.find(':')),
             reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr,
             reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr});
    }
    freeifaddrs(interfaces);
    return subnets;
}

const Subnet* SubnetOf(const std::vector<Subnet>& subnets, std::uint32_t address) {
    for (const Subnet& subnet : subnets) {
        if ((address & subnet.mask) == (subnet.address & subnet.mask) &&
            address != subnet.address) {
            return &subnet;
        }
    }
    return nullptr;
}

// The complete neighbour entry of address on that interface, or the empty text.
std::string NeighbourEntry(int probe, const std::string& interfaceName, std::uint32_t address) {
    arpreq request{};
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    std::memcpy(&request.arp_pa, &target, sizeof target);
    std::strncpy(request.arp_dev, interfaceName.c_str(), sizeof request.arp_dev - 1);
    if (ioctl(probe, SIOCGARP, &request) != 0 || (request.arp_flags & ATF_COM) == 0) {
        return {};
    }
    const auto* mac = reinterpret_cast<const unsigned char*>(request.arp_ha.sa_data);
    char text[18];
    std::snprintf(text, sizeof text, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// Sends the empty datagram to the discard port that makes the system resolve address.
// False when the socket's send buffer is full, which it is while the system holds a
// datagram for each address it is still resolving: the caller tries again later.
bool AskFor(int probe, std::uint32_t address) {
    sockaddr_in discard{};
    discard.sin_family = AF_INET;
    discard.sin_port = htons(kDiscardPort);
    discard.sin_addr.s_addr = address;
    return sendto(probe, nullptr, 0, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&discard),
                  sizeof discard) == 0 ||
           (errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

std::vector<std::string> GetMacsByIp(const std::vector<std::uint32_t>& addresses,
                                     std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<std::string> texts(addresses.size());
    const FileDescriptor probe(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (probe.Get() < 0) {
        return texts;
    }
    const std::vector<Subnet> subnets = LocalSubnets();
    struct Pending {
        std::size_t row;
        const Subnet* subnet;
        bool asked = false;
    };
    std::vector<Pending> pending;
    for (std::size_t row = 0; row < addresses.size(); ++row) {
        const Subnet* subnet = SubnetOf(subnets, addresses[row]);
        if (subnet == nullptr) {
            continue;
        }
        texts[row] = NeighbourEntry(probe.Get(), subnet->interfaceName, addresses[row]);
        if (texts[row].empty()) {
            pending.push_back({row, subnet});
        }
    }
    while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
        // Nothing the card acts on: the system asks for its hardware address first. The
        // ones the socket cannot take yet are asked for as the first ones resolve.
        for (Pending& p : pending) {
            if (!p.asked) {
                p.asked = AskFor(probe.Get(), addresses[p.row]);
                if (!p.asked) {
                    break;
                }
            }
        }
        std::this_thread::sleep_for(kPollInterval);
        std::erase_if(pending, [&](const Pending& p) {
            texts[p.row] = NeighbourEntry(probe.Get(), p.subnet->interfaceName, addresses[p.row]);
            return !texts[p.row].empty();
        });
    }
    return texts;
}

std::string GetMacByIp(std::uint32_t address) {
    return GetMacsByIp({address}).front();
}
