/*
 * Turns the answers of a search into found cards and puts such a card on the card list.
 * ResolveFoundCards looks up the hardware addresses in one go and builds each card through
 * FoundCardOf; AddFoundCard later writes one to the store as a network card.
 */
#include "discovery/FoundCard.h"

#include <cstring>

#include "cardlist/CardEntry.h"
#include "cardlist/CardStore.h"
#include "discovery/MacAddress.h"
#include "link/CardModel.h"
#include "link/PortUDP.h"

std::string FoundCard::IpText() const {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

FoundCard FoundCardOf(const CardNetInfo& info, std::string mac) {
    return {.ip = info.IpAddress(),
            .mac = std::move(mac),
            .port = info.UdpPort(),
            .typeCode = info.TypeCode(),
            .cardAddress = info.CardAddress(),
            .baud = info.BaudFlag() != 0 ? 57600 : 9600};
}

std::vector<FoundCard> ResolveFoundCards(const std::vector<CardNetInfo>& found) {
    std::vector<std::uint32_t> addresses(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Copying the bytes as they lie keeps the number in network byte order on any machine.
        std::memcpy(&addresses[i], found[i].IpAddress().data(), sizeof addresses[i]);
    }
    std::vector<std::string> macs = GetMacsByIp(addresses);
    std::vector<FoundCard> cards;
    cards.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Pairs by index: macs must hold one entry for each address, in the same order.
        cards.push_back(FoundCardOf(found[i], std::move(macs[i])));
    }
    return cards;
}

AddOutcome AddFoundCard(CardStore& store, const FoundCard& card) {
    const std::string ipText = card.IpText();
    // Checked before a record is built, so a listed address leaves the store untouched.
    if (ListedAddress(store, ipText)) {
        return {.status = AddOutcome::Status::AlreadyListed};
    }
    const int family = GetCardFamily(card.typeCode);
    ScreenInfo record;
    record.CardType = family == kNoFamily ? kCardModels[0].family : family;
    record.CommunicationMode = 1;
    record.NetPort = kCardUdpPort;
    record.SetIp(ipText);
    FileOutcome written = store.AppendCard(record);
    if (!written) {
        return {.status = AddOutcome::Status::WriteFailed, .written = std::move(written)};
    }
    return {};
}
