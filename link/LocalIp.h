#pragma once

#include <cstdint>
#include <vector>

// The PC's own IPv4 address in network byte order, or 0 when none is found: the
// override when one is set, else the first IPv4 address of an interface that is up,
// is not loopback and has a broadcast address.
std::uint32_t GetLocalIp();

// The addresses broadcasts leave from, in network byte order: the override alone when
// one is set, else the first IPv4 address of every interface that is up, is not
// loopback and has a broadcast address, in the system's order of interfaces.
std::vector<std::uint32_t> GetBroadcastSources();

// Sets the address GetLocalIp gives (for PCs with several adapters); 0 clears it.
void SetLocalIpOverride(std::uint32_t address);
