#include "discovery/FoundCard.h"

#include "cardlist/CardStore.h"
#include "link/CardModel.h"
#include "link/PortUDP.h"

AddOutcome AddFoundCard(CardStore& store, std::int32_t typeCode, const std::string& ipText) {
    for (std::size_t i = 0; i < store.Count(); ++i) {
        if (store.At(i).Ip() == ipText) {
            return AddOutcome::AlreadyListed;
        }
    }
    const int family = GetCardFamily(static_cast<std::uint16_t>(typeCode & 0xFFFF));
    ScreenInfo record;
    record.CardType = family == kNoFamily ? kCardModels[0].family : family;
    record.CommunicationMode = 1;
    record.NetPort = kCardUdpPort;
    record.SetIp(ipText);
    return store.AppendCard(record) ? AddOutcome::Added : AddOutcome::WriteFailed;
}
