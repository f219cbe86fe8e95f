#include "sim/LinkLayer.h"

// Windows lets no program read or write whole Ethernet frames (it has no packet
// sockets), so the cards share this host's hardware addresses there.
bool LinkLayer::Open(std::string& error) {
    error = "Windows gives no program the link layer, to answer ARP for the cards";
    return false;
}

std::optional<LinkLayer::Arrival> LinkLayer::Receive() {
    return std::nullopt;
}

void LinkLayer::Answer(const ArpRequest&, const HardwareAddress&, int) {}
