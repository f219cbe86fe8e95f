#include "link/LocalIp.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <set>
#include <string>

namespace {

std::atomic<std::uint32_t> g_override{0};

// The first IPv4 address of every interface that can broadcast. Not by host name: that
// often resolves to a loopback address such as 127.0.1.1.
std::vector<std::uint32_t> InterfaceAddresses() {
    std::vector<std::uint32_t> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return addresses;
    }
    // A secondary address carries a label such as "eth0:1"; one broadcast per
    // interface, or the cards on it would answer twice.
    std::set<std::string> seen;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            !(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST)) {
            continue;
        }
        const std::string name(entry->ifa_name);
        if (!seen.insert(name.substr(0, name.find(':'))).second) {
            continue;
        }
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(interfaces);
    return addresses;
}

}  // namespace

std::uint32_t GetLocalIp() {
    const std::vector<std::uint32_t> sources = GetBroadcastSources();
    return sources.empty() ? 0 : sources.front();
}

std::vector<std::uint32_t> GetBroadcastSources() {
    const std::uint32_t chosen = g_override.load();
    if (chosen != 0) {
        return {chosen};
    }
    return InterfaceAddresses();
}

void SetLocalIpOverride(std::uint32_t address) {
    g_override.store(address);
}
