#include "discovery/LinkReason.h"

#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

int ReasonId(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::None:
            return 0;
        case LinkFailure::NoReply:
            return kMsgNoReply;
        case LinkFailure::BadCrc:
            return kMsgBadCrc;
        case LinkFailure::WrongAnswer:
            return kMsgWrongAnswer;
        case LinkFailure::Refused:
            return kMsgRefused;
        case LinkFailure::SocketError:
            return kMsgSocketError;
    }
    return 0;
}

}  // namespace

std::string ConnectionFailedText(LinkFailure failure) {
    const int reason = ReasonId(failure);
    if (reason == 0) {
        return LoadResString(kMsgConnectionFailed);
    }
    return FormatText(kFmtConnectionFailed, LoadResString(reason));
}

int SetNetMessage(SetNetOutcome outcome) {
    switch (outcome) {
        case SetNetOutcome::BadIp:
            return kMsgIpAddressError;
        case SetNetOutcome::BadMask:
            return kMsgSubnetMaskError;
        case SetNetOutcome::BadGateway:
            return kMsgGatewayError;
        case SetNetOutcome::NoConnection:
            return kMsgConnectionFailed;
        case SetNetOutcome::Set:
            return kMsgSetHardParamOk;
        case SetNetOutcome::NotSet:
            return kMsgSetHardParamError;
    }
    return kMsgSetHardParamError;
}
