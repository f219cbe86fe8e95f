#include "cardlist/CardEntry.h"

#include <optional>

#include "cardlist/CardStore.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"

namespace {

// The most a record holds. A longer text is refused, not cut: 192.168.100.2555 cut
// would pass as the broadcast address 192.168.100.255.
constexpr std::size_t kIpLength = 15;

// The number the text's leading digits form, 0 when there are none; nothing when it
// does not fit a record's port.
std::optional<std::int32_t> PortValue(std::string_view text) {
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

CardEntry CheckCardEntry(std::string_view ipText, std::string_view portText) {
    CardEntry entry;
    const std::optional<std::int32_t> port = PortValue(portText);
    entry.ip = ipText;
    entry.port = port.value_or(0);
    if (!port) {
        entry.error = CardEntryError::PortTooLarge;
    } else if (*port == 0) {
        entry.error = CardEntryError::NoPort;
    } else if (entry.ip.size() > kIpLength || !IsValidIpAddress(entry.ip)) {
        entry.error = CardEntryError::BadAddress;
    }
    return entry;
}

CardEntry CheckNewCardEntry(const CardStore& store, std::string_view ipText,
                            std::string_view portText) {
    CardEntry entry = CheckCardEntry(ipText, portText);
    for (std::size_t i = 0; i < store.Count() && entry.Accepted(); ++i) {
        if (store.At(i).Ip() == entry.ip) {
            entry.error = CardEntryError::AddressInUse;
        }
    }
    return entry;
}

int CardEntryMessage(CardEntryError error) {
    switch (error) {
        case CardEntryError::None:
            return 0;
        case CardEntryError::NoPort:
        case CardEntryError::PortTooLarge:
            return kMsgInputPort;
        case CardEntryError::BadAddress:
            return kMsgIpAddressError;
        case CardEntryError::AddressInUse:
            return kMsgIpInUse;
    }
    return 0;
}
