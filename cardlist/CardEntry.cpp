/*
 * The checks build on one another: CheckCardEntry starts from the entry CheckPort returns, and
 * CheckNewCardEntry from that of CheckCardEntry. Each adds its own test only while the entry is
 * still accepted, so the first failure stands. The port text is kept even when refused, because
 * Refusal quotes it. StoreCardEntry checks nothing and relies on its caller to pass an accepted
 * entry.
 */
#include "cardlist/CardEntry.h"

#include "cardlist/CardStore.h"
#include "link/CardModel.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// The most a record holds. A longer text is refused, not cut: 192.168.100.2555 cut
// would pass as the broadcast address 192.168.100.255.
constexpr std::size_t kIpLength = 15;

}  // namespace

CardEntry CheckPort(std::string_view portText) {
    CardEntry entry;
    entry.portText = portText;
    if (portText.find_first_not_of("0123456789") != std::string_view::npos) {
        entry.error = CardEntryError::PortNotNumber;
        return entry;
    }
    std::int32_t port = 0;
    for (const char c : portText) {
        port = port * 10 + (c - '0');
        // Testing the limit after each digit keeps a text of any length from overflowing: port is
        // at most 65535 before a step, so at most 655359 after it. 65536 is refused at its fifth
        // digit, as 6553 * 10 + 6.
        if (port > kMaxUdpPort) {
            entry.error = CardEntryError::PortOutOfRange;
            return entry;
        }
    }
    entry.port = port;
    // An empty text passes the digit test and skips the loop, so it ends as 0 just as "000" does.
    entry.error = port == 0 ? CardEntryError::NoPort : CardEntryError::None;
    return entry;
}

std::string CardEntry::Refusal() const {
    switch (error) {
        case CardEntryError::None:
            return {};
        case CardEntryError::NoPort:
            return LoadResString(kMsgInputPort);
        case CardEntryError::PortNotNumber:
            return FormatText(kFmtPortNotNumber, portText);
        case CardEntryError::PortOutOfRange:
            return FormatText(kFmtPortOutOfRange, portText);
        case CardEntryError::BadAddress:
            return LoadResString(kMsgIpAddressError);
        case CardEntryError::AddressInUse:
            return LoadResString(kMsgIpInUse);
    }
    return {};
}

CardEntry CheckCardEntry(std::string_view ipText, std::string_view portText) {
    CardEntry entry = CheckPort(portText);
    entry.ip = ipText;
    if (entry.Accepted() && (entry.ip.size() > kIpLength || !IsValidIpAddress(entry.ip))) {
        entry.error = CardEntryError::BadAddress;
    }
    return entry;
}

CardEntry CheckNewCardEntry(const CardStore& store, std::string_view ipText,
                            std::string_view portText) {
    CardEntry entry = CheckCardEntry(ipText, portText);
    if (entry.Accepted() && ListedAddress(store, entry.ip)) {
        entry.error = CardEntryError::AddressInUse;
    }
    return entry;
}

std::optional<std::size_t> ListedAddress(const CardStore& store, std::string_view ip) {
    for (std::size_t i = 0; i < store.Count(); ++i) {
        if (SameIpAddress(store.At(i).Ip(), ip)) {
            return i;
        }
    }
    return std::nullopt;
}

void StoreCardEntry(ScreenInfo& record, const CardEntry& entry, const CardChoices& choices) {
    // A negative model must not reach the array; any other has to be a valid index into
    // kCardModels.
    record.CardType = choices.model < 0 ? 0 : kCardModels[choices.model].family;
    record.CommunicationMode = choices.communication;
    record.SerialInterface = choices.serialInterface;
    record.SetIp(entry.ip);
    record.NetPort = entry.port;
}
