#include "link/LocalIp.h"

#include <atomic>
#include <set>
#include <string>

#include "base/Adapters.h"

namespace {

std::atomic<std::uint32_t> g_override{0};

// The first IPv4 address of every adapter that can broadcast. Not by host name: that
// often resolves to a loopback address such as 127.0.1.1. One broadcast per adapter,
// or the cards on it would answer twice.
std::vector<std::uint32_t> InterfaceAddresses() {
    std::vector<std::uint32_t> addresses;
    std::set<std::string> seen;
    for (const AdapterAddress& entry : AdapterAddresses()) {
        if (entry.broadcast && seen.insert(entry.adapter).second) {
            addresses.push_back(entry.address);
        }
    }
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
