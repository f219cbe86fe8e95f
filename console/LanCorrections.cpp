/*
 * Broadcasts the clock's time to the LAN over UDP, at once or after waiting for the next second;
 * nothing is sent when OpenNet fails.
 */
#include "console/LanCorrections.h"

#include "link/LedCard.h"
#include "link/PortUDP.h"

void SendBroadcastTime(SocketApi& sockets, const Clock& clock) {
    CLedCard card(PortFactory(sockets), clock);
    if (card.OpenNet(nullptr, kCardUdpPort, false, true)) {
        card.SendTime();
    }
}

void SendBroadcastAtNextSecond(SocketApi& sockets, const Clock& clock) {
    clock.WaitUntil(NextSecond(clock.Now()));
    SendBroadcastTime(sockets, clock);
}
