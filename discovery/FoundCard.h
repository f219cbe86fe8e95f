#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "link/Protocol.h"

class CardStore;

// A card that answered the search, as it reported itself, with the hardware address
// the system resolved for it.
struct FoundCard {
    std::array<std::uint8_t, 4> ip{};  // in dotted order
    std::string mac;                   // "00-1A-2B-3C-4D-5E", empty when unresolved
    std::uint16_t port = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t cardAddress = 0;
    int baud = 9600;  // 9600 or 57600
    // How the search found it: it answered the broadcast, the query to its address in a
    // range, or both.
    bool byBroadcast = false;
    bool byRange = false;
    // Two answers came from its address to one query: two cards share it.
    bool clash = false;
    // A listed card that answered with another hardware address than last seen: that
    // one; empty otherwise.
    std::string replacedMac = {};

    // "192.168.1.100"
    std::string IpText() const;
};

// The card that reported info, with the hardware address mac.
FoundCard FoundCardOf(const CardNetInfo& info, std::string mac);

// The cards that answered, in the order given; the hardware addresses of all of them
// are looked up together (GetMacsByIp).
std::vector<FoundCard> ResolveFoundCards(const std::vector<CardNetInfo>& found);

// What became of a found card put on the card list; with WriteFailed, why.
struct AddOutcome {
    enum class Status { Added, AlreadyListed, WriteFailed };
    Status status = Status::Added;
    FileOutcome written{};
};

// Puts a found card on the card list as the card list's Add does: the model of the
// type code's family (the first model when it names none), network, port 5005, its
// address; refused when a listed card has the address.
AddOutcome AddFoundCard(CardStore& store, const FoundCard& card);
