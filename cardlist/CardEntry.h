#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CardStore;
struct ScreenInfo;

// Why a card's port and address were not accepted.
enum class CardEntryError {
    None,
    NoPort,          // the port is empty or 0
    PortNotNumber,   // the port holds a character other than a digit
    PortOutOfRange,  // the port is above 65535, the last UDP port
    BadAddress,      // IsValidIpAddress rejects the address
    AddressInUse,    // a card to be added has the address of a listed card
};

// The highest UDP port.
constexpr std::int32_t kMaxUdpPort = 65535;

// A card's port and address as the communication settings, the command line and a
// card file give them: checked, and when accepted the values to store.
struct CardEntry {
    CardEntryError error = CardEntryError::None;
    std::string ip;         // the address as entered
    std::string portText;   // the port as entered
    std::int32_t port = 0;  // its value when accepted

    bool Accepted() const { return error == CardEntryError::None; }
    // Why it was refused, in the current language, naming the port and the rule where
    // the port was refused for its value; the empty text when it was accepted.
    std::string Refusal() const;
};

// The port alone: None, NoPort, PortNotNumber or PortOutOfRange, and its value.
CardEntry CheckPort(std::string_view portText);

// The port first, then the address, which must pass IsValidIpAddress within the 15
// characters a record holds; the first failing check is the error. A port is digits
// only, from 1 to 65535.
CardEntry CheckCardEntry(std::string_view ipText, std::string_view portText);

// The same for a card to be added to the store: also refused when a record holds the
// same address (ListedAddress).
CardEntry CheckNewCardEntry(const CardStore& store, std::string_view ipText,
                            std::string_view portText);

// The first record whose address is the same address as ip, compared as addresses
// (SameIpAddress): 10.0.0.01 is listed when 10.0.0.1 is.
std::optional<std::size_t> ListedAddress(const CardStore& store, std::string_view ip);

// The communication settings dialog's lists as chosen, each by its index: the card
// model (-1 for none), the communication mode and the serial interface.
struct CardChoices {
    int model = -1;
    int communication = 0;
    int serialInterface = 0;
};

// What the dialog's OK keeps of an accepted entry and the lists: the model's family
// (0 for none), the mode, the interface, the address and the port.
void StoreCardEntry(ScreenInfo& record, const CardEntry& entry, const CardChoices& choices);
