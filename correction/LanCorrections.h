#pragma once

#include "base/SocketApi.h"
#include "correction/IpPass.h"
#include "correction/SchedulerHost.h"
#include "link/Clock.h"

// One broadcast correction: a card object with 3 attempts opens a broadcasting
// port bound to the PC's address at 5005, sends the set-time body once the socket
// accepts it, and is destroyed. The cards do not answer it; false when the port
// could not be opened (a search holds 5005) or the body was not sent.
bool SendBroadcastTime(SocketApi& sockets = SocketApi::System(),
                       const Clock& clock = Clock::System());

// The same once the clock has turned the next second, with the time of that second:
// waits for it on the calling thread (correct broadcast).
bool SendBroadcastAtNextSecond(SocketApi& sockets = SocketApi::System(),
                               const Clock& clock = Clock::System());

// The two ways a correction goes out on the LAN: broadcast, and the IP pass.
class LanCorrections : public CorrectionSender {
public:
    explicit LanCorrections(IpPass& pass, SocketApi& sockets = SocketApi::System(),
                            const Clock& clock = Clock::System())
        : m_pass(pass), m_sockets(sockets), m_clock(clock) {}

    bool SendBroadcastTime() override { return ::SendBroadcastTime(m_sockets, m_clock); }
    void StartIpPass() override { m_pass.StartIpPass(); }
    bool PassUnderWay() const override { return m_pass.PassUnderWay(); }

private:
    IpPass& m_pass;
    SocketApi& m_sockets;
    const Clock& m_clock;
};
