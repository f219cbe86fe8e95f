#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// How long a look-up waits in all for the system to resolve addresses it does not know.
constexpr std::chrono::milliseconds kMacResolveWait{500};

// The hardware addresses of IPv4 addresses (network byte order), as "00-1A-2B-3C-4D-5E",
// in the order given; an empty text for one that cannot be resolved. An address on the
// subnet of one of the PC's interfaces that the neighbour table does not hold yet gets
// one empty datagram to the discard port, which makes the system resolve it; all of
// them are resolved together (those the socket cannot take yet, as it holds a datagram
// for each address still unresolved, are sent as the first ones resolve), and the
// look-up returns once every one is known or wait has passed. An address on no
// interface's subnet lies behind a router: its text is empty at once.
std::vector<std::string> GetMacsByIp(const std::vector<std::uint32_t>& addresses,
                                     std::chrono::milliseconds wait = kMacResolveWait);

// The same for one address.
std::string GetMacByIp(std::uint32_t address);
