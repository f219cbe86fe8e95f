/*
 * Sends the set-time broadcast at once or after blocking the calling thread until the clock's next
 * second; nothing is sent unless the port opens.
 */
#include "correction/LanCorrections.h"

#include "link/LedCard.h"
#include "link/PortUDP.h"

bool SendBroadcastTime(SocketApi& sockets, const Clock& clock) {
    CLedCard card(PortFactory(sockets), clock);
    return card.OpenNet(nullptr, kCardUdpPort, false, true) && card.SendTime();
}

bool SendBroadcastAtNextSecond(SocketApi& sockets, const Clock& clock) {
    clock.WaitUntil(NextSecond(clock.Now()));
    return SendBroadcastTime(sockets, clock);
}
