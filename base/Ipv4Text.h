#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An IPv4 address in dotted text as the system reads it (inet_pton: four decimal
// parts of 0 to 255), in network byte order; nothing for any other text.
std::optional<std::uint32_t> ParseIpv4(const std::string& text);

// The dotted text of an IPv4 address in network byte order, such as "192.168.1.10".
std::string Ipv4Text(std::uint32_t address);
