#include "discovery/MacAddress.h"

#include <thread>

#include "base/Adapters.h"

namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

// The address on an adapter that resolves neighbours whose subnet holds address.
const AdapterAddress* SubnetOf(const std::vector<AdapterAddress>& subnets, std::uint32_t address) {
    for (const AdapterAddress& subnet : subnets) {
        if (subnet.neighbours && (address & subnet.mask) == (subnet.address & subnet.mask) &&
            address != subnet.address) {
            return &subnet;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> GetMacsByIp(const std::vector<std::uint32_t>& addresses,
                                     std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<std::string> texts(addresses.size());
    const NeighbourTable neighbours;
    if (!neighbours.Ready()) {
        return texts;
    }
    const std::vector<AdapterAddress> subnets = AdapterAddresses();
    struct Pending {
        std::size_t row;
        const AdapterAddress* subnet;
        bool asked = false;
    };
    std::vector<Pending> pending;
    for (std::size_t row = 0; row < addresses.size(); ++row) {
        const AdapterAddress* subnet = SubnetOf(subnets, addresses[row]);
        if (subnet == nullptr) {
            continue;
        }
        texts[row] = neighbours.Entry(*subnet, addresses[row]);
        if (texts[row].empty()) {
            pending.push_back({row, subnet});
        }
    }
    while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
        // Nothing the card acts on: the system asks for its hardware address first. The
        // ones the socket cannot take yet are asked for as the first ones resolve.
        for (Pending& p : pending) {
            if (!p.asked) {
                p.asked = neighbours.AskFor(addresses[p.row]);
                if (!p.asked) {
                    break;
                }
            }
        }
        std::this_thread::sleep_for(kPollInterval);
        std::erase_if(pending, [&](const Pending& p) {
            texts[p.row] = neighbours.Entry(*p.subnet, addresses[p.row]);
            return !texts[p.row].empty();
        });
    }
    return texts;
}

std::string GetMacByIp(std::uint32_t address) {
    return GetMacsByIp({address}).front();
}
