/*
 * Turns dotted IPv4 text into an address in network byte order and back through Winsock's
 * converters; text that does not parse gives no value.
 */
#include "base/Ipv4Text.h"

#include <winsock2.h>

// It needs winsock2.h before it.
#include <ws2tcpip.h>

std::optional<std::uint32_t> ParseIpv4(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return address.s_addr;
}

std::string Ipv4Text(std::uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}
