#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/SimCard.h"

// The Ethernet II frames with which the simulated cards take part in the link layer
// under their own hardware addresses. Addresses are IPv4 in network byte order.

// An ARP request for an IPv4 address: who asks, and for which address.
struct ArpRequest {
    HardwareAddress senderMac{};
    std::uint32_t senderIp = 0;
    std::uint32_t targetIp = 0;
};

// The ARP request (Ethernet, IPv4) that frame carries, or nothing; an announcement
// (sender and target address the same) asks nothing.
std::optional<ArpRequest> ParseArpRequest(std::span<const std::uint8_t> frame);

// The whole frame, from mac to the one who asked, that answers request: its target
// address is at mac.
std::vector<std::uint8_t> ArpReply(const ArpRequest& request, const HardwareAddress& mac);

// A UDP datagram in an IPv4 frame. Ports in host byte order; payload points into the
// frame.
struct UdpFrame {
    HardwareAddress destinationMac{};
    std::uint32_t sourceIp = 0;
    std::uint32_t destinationIp = 0;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::span<const std::uint8_t> payload;
};

// The UDP datagram that frame carries whole (no fragment of a larger one), or nothing.
// The checksums are not checked: frames between local interfaces may leave them to
// hardware that is not there.
std::optional<UdpFrame> ParseUdpFrame(std::span<const std::uint8_t> frame);
