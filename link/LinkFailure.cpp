/*
 * Turns the result of one exchange into a LinkFailure: a negative length is taken as a transfer
 * code, any other is judged by the reply's first two bytes.
 */
#include "link/LinkFailure.h"

#include "link/LinkCodes.h"

namespace {

LinkFailure FailureOfCode(int code) {
    switch (code) {
        case kSerialNoFrameStart:
        case kReadNoDatagram:
            return LinkFailure::NoReply;
        case kSerialBadCrc:
        case kReadBadCrc:
            return LinkFailure::BadCrc;
        case kSerialLineError:
        case kSerialShortHeader:
        case kSerialBadLength:
        case kSerialShortFrame:
        case kSerialNotForUs:
        case kReadNoStartMarker:
        case kReadBadLength:
            return LinkFailure::WrongAnswer;
        // Catches the codes for a port that is not open and the kTransact ones, such as -20.
        default:
            return LinkFailure::SocketError;
    }
}

}  // namespace

LinkFailure ReplyFailure(const std::uint8_t* reply, int length, std::uint8_t command) {
    if (length < 0) {
        return FailureOfCode(length);
    }
    if (length < 2 || reply[0] != command) {
        return LinkFailure::WrongAnswer;
    }
    return reply[1] == 0x00 ? LinkFailure::None : LinkFailure::Refused;
}
