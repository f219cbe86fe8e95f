#pragma once

#include <cstdint>
#include <string>

// The hardware address the system has resolved for an IPv4 address (network byte
// order), as "00-1A-2B-3C-4D-5E"; empty when the neighbour table of no interface
// holds a complete entry for it. Sends nothing: a card that has just answered has
// asked for this PC's address, which leaves the card's in the table.
std::string GetMacByIp(std::uint32_t address);
