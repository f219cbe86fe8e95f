#pragma once

#include "cardlist/ScreenInfo.h"

// A card of the list reached over the network: its family, address and port.
inline ScreenInfo NetworkCard(int type, const char* ip, int port = 5005) {
    ScreenInfo record;
    record.CardType = type;
    record.CommunicationMode = 1;
    record.NetPort = port;
    record.SetIp(ip);
    return record;
}
