#include "discovery/LinkReason.h"

#include "link/LinkFailureText.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

std::string ConnectionFailedText(LinkFailure failure) {
    if (failure == LinkFailure::None) {
        return LoadResString(kMsgConnectionFailed);
    }
    return FormatText(kFmtConnectionFailed, LinkFailureText(failure));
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
    // Reached only by a value outside the enumeration, which is told as a failure.
    return kMsgSetHardParamError;
}
