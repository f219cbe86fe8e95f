#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/FileDescriptor.h"
#include "sim/EthernetFrame.h"
#include "sim/SimCard.h"

// The simulated cards' part of the link layer, so that each card shows a hardware
// address of its own: one packet socket on every interface of this host (it needs
// CAP_NET_RAW). It answers the ARP requests for a card's address with the card's
// hardware address, on an interface where the system does not answer for that address
// itself (its arp_ignore is not 0 and the address is not on the interface), and reads
// the ARP requests and the IPv4 frames sent to the cards' hardware addresses, which the
// system's own stack drops as meant for another host.
class LinkLayer {
public:
    LinkLayer() = default;
    LinkLayer(const LinkLayer&) = delete;
    LinkLayer& operator=(const LinkLayer&) = delete;

    // Opens the socket; false with the system's reason.
    bool Open(std::string& error);
    int Socket() const { return m_socket.Get(); }

    // One incoming frame; bytes stays valid until the next Receive.
    struct Arrival {
        std::span<const std::uint8_t> bytes;
        int interfaceIndex = 0;
        std::int64_t arrivalUs = 0;  // Unix time in microseconds
    };
    // The next frame that came in, or nothing when none is waiting.
    std::optional<Arrival> Receive();

    // Answers request on the interface it came in by, unless the system answers for
    // the target address there itself: the address is at mac. That interface then
    // lets in the frames sent to any address, mac's among them.
    void Answer(const ArpRequest& request, const HardwareAddress& mac, int interfaceIndex);

private:
    // What the system answers for itself on one interface.
    struct Interface {
        bool answersEveryLocalAddress = true;  // arp_ignore 0
        std::vector<std::uint32_t> addresses;  // its own IPv4 addresses
    };
    const Interface& InterfaceAt(int index);

    FileDescriptor m_socket;
    std::vector<std::uint8_t> m_buffer;
    std::unordered_map<int, Interface> m_interfaces;
    std::set<int> m_promiscuous;  // the interfaces that let in every frame
};
