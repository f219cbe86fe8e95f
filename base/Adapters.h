#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One IPv4 address of one of the PC's network adapters.
struct AdapterAddress {
    std::string adapter;        // the adapter's name, the same for each of its addresses
    std::uint32_t address = 0;  // network byte order
    std::uint32_t mask = 0;     // network byte order
    bool broadcast = false;     // the adapter can broadcast
    bool neighbours = false;    // the adapter resolves neighbours' hardware addresses
};

// The IPv4 addresses of the adapters that are up and are not loopback, adapter by
// adapter in the system's order, an adapter's first address first.
std::vector<AdapterAddress> AdapterAddresses();

// Asks the system for the hardware addresses of its neighbours on the LAN.
class NeighbourTable {
public:
    NeighbourTable();
    ~NeighbourTable();
    NeighbourTable(const NeighbourTable&) = delete;
    NeighbourTable& operator=(const NeighbourTable&) = delete;

    // False when the system gave no way to ask.
    bool Ready() const;
    // The complete entry of address on that adapter, as "00-1A-2B-3C-4D-5E", or the
    // empty text while the system has none.
    std::string Entry(const AdapterAddress& on, std::uint32_t address) const;
    // Makes the system resolve address, by one empty datagram to the discard port.
    // False when the system cannot take it yet (it holds a datagram for each address
    // it is still resolving): ask again later.
    bool AskFor(std::uint32_t address) const;

private:
    std::intptr_t m_socket;
};
