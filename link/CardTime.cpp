/*
 * Sends the set-time body until a read succeeds or the attempts run out, then lets ReplyFailure
 * judge the last result.
 */
#include "link/CardTime.h"

#include <algorithm>
#include <cstdint>

#include "link/LinkCodes.h"
#include "link/Protocol.h"

LinkFailure CorrectCardTime(CPortBase& port, const Clock& clock, int attempts,
                            Clock::TimePoint notBefore) {
    std::uint8_t reply[2] = {};
    // With attempts at 0 the loop is skipped and this value is what ReplyFailure gets.
    int result = kTransactNoAttempt;
    for (int attempt = 0; attempt < attempts && result < 0; ++attempt) {
        // A body made before a silent 500 ms would set the card behind.
        const auto body = BuildSetTimeBody(clock.LocalAt(std::max(clock.Now(), notBefore)));
        result = port.Write(body.data(), static_cast<int>(body.size()))
                     ? port.Read(reply, sizeof reply)
                     : kTransactSendFailed;
    }
    return ReplyFailure(reply, result, CMD_SET_TIME);
}
