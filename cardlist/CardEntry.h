#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CardStore;

// Why a card's port and address were not accepted.
enum class CardEntryError {
    None,
    NoPort,        // the port's leading digits form 0, or there are none
    PortTooLarge,  // the port's leading digits form a number beyond 2147483647
    BadAddress,    // IsValidIpAddress rejects the address
    AddressInUse,  // a card to be added has the address of a listed card
};

// A card's port and address as the communication settings are entered: checked, and
// when accepted the values to store.
struct CardEntry {
    CardEntryError error = CardEntryError::None;
    std::string ip;         // the address as entered
    std::int32_t port = 0;  // the number the port's leading digits form

    bool Accepted() const { return error == CardEntryError::None; }
};

// The port first, then the address, which must pass IsValidIpAddress within the 15
// characters a record holds; the first failing check is the error.
CardEntry CheckCardEntry(std::string_view ipText, std::string_view portText);

// The same for a card to be added to the store: also refused when any record holds
// exactly that address text.
CardEntry CheckNewCardEntry(const CardStore& store, std::string_view ipText,
                            std::string_view portText);

// The string number of the message for an error: kMsgInputPort (also for a port too
// large), kMsgIpAddressError or kMsgIpInUse; 0 for None.
int CardEntryMessage(CardEntryError error);
