#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An Ethernet hardware address.
using HardwareAddress = std::array<std::uint8_t, 6>;

// How a simulated card behaves towards requests; the modes from BadCrc on answer in
// ways no sound card does (HostileReply).
enum class CardMode {
    Ok,
    Silent,
    Refuse,
    Drop,
    BadCrc,
    Truncated,
    LengthFFFF,
    Oversize,
    OnlyAc,
    Flood,
    JunkFirst,
    JunkFlood
};

// One simulated card: its network parameters as the query reports them, and its
// behaviour. Addresses are IPv4 in network byte order.
struct SimCard {
    std::uint32_t ip = 0;
    std::uint16_t port = 5005;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint16_t typeCode = 0x0005;
    std::uint16_t cardAddress = 1;
    std::uint8_t baudFlag = 1;
    CardMode mode = CardMode::Ok;
    int dropCount = 0;  // requests still to ignore in CardMode::Drop
    // 0: replies go to the sender; else to this address (a broadcast address, as a
    // card outside the PC's subnet answers) and the sender's port.
    std::uint32_t replyTo = 0;
    // 0: replies leave from the card's own address and port; else from this address,
    // or port, in its place (as a host that answers for the card would).
    std::uint32_t replyFrom = 0;
    std::uint16_t replyPort = 0;
    // Its own hardware address (CardHardwareAddress of the address it starts at); it
    // keeps it when it moves.
    HardwareAddress mac{};
    bool macGiven = false;  // mac= named it: it is not made from the address
    // How long it takes to answer a request for its hardware address (ARP), in ms.
    int arpDelayMs = 0;
    // False: broadcasts do not reach it, as for a card behind a router; it answers
    // only what is sent to its address.
    bool takesBroadcast = true;
    // Another card shares its address: every reply goes out twice.
    bool twin = false;
};

// The first two bytes of every card's hardware address.
constexpr std::uint16_t kCardHardwarePrefix = 0x024c;

// 02:4c and the four parts of the IPv4 address (network byte order): a locally
// administered address that no two cards at distinct addresses share.
HardwareAddress CardHardwareAddress(std::uint32_t ip);

// The cards of one "--card IP[,key=value...]" (kind "card", one text) or
// "--range FIRST-IP COUNT[,key=value...]" (kind "range", two texts). On a malformed
// option returns nothing and sets error to a one-line message.
std::optional<std::vector<SimCard>> ParseCardOption(const std::string& kind,
                                                    const std::vector<std::string>& texts,
                                                    std::string& error);

// False with a message when two cards share an address and port.
bool CheckDistinct(const std::vector<SimCard>& cards, std::string& error);

// False with a message when two cards share a card address: on one serial line
// they would answer together.
bool CheckDistinctCardAddresses(const std::vector<SimCard>& cards, std::string& error);
