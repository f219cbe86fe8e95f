#include "link/LocalIp.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>

namespace {

std::atomic<std::uint32_t> g_override{0};

}  // namespace

std::uint32_t GetLocalIp() {
    const std::uint32_t chosen = g_override.load();
    if (chosen != 0) {
        return chosen;
    }
    // Not by host name: that often resolves to a loopback address such as 127.0.1.1.
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return 0;
    }
    std::uint32_t address = 0;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            !(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST)) {
            continue;
        }
        address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        break;
    }
    freeifaddrs(interfaces);
    return address;
}

void SetLocalIpOverride(std::uint32_t address) {
    g_override.store(address);
}
