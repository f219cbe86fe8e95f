#include "link/LinkFailureText.h"

#include "res/StringIds.h"
#include "res/StringTable.h"

std::string LinkFailureText(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::None:
            break;
        case LinkFailure::NoReply:
            return LoadResString(kMsgNoReply);
        case LinkFailure::BadCrc:
            return LoadResString(kMsgBadCrc);
        case LinkFailure::WrongAnswer:
            return LoadResString(kMsgWrongAnswer);
        case LinkFailure::Refused:
            return LoadResString(kMsgRefused);
        case LinkFailure::SocketError:
            return LoadResString(kMsgSocketError);
    }
    return {};
}
