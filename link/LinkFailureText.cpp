/*
 * Turns the reason an exchange failed, or a correction took a second try, into text loaded from
 * the string table at each call, with nothing kept between calls.
 */
#include "link/LinkFailureText.h"

#include "res/StringIds.h"
#include "res/StringTable.h"

// None leaves the switch and gives the empty string; with no default label, a compiler can warn
// when a new reason has no case here.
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
        case LinkFailure::Unresolved:
            return LoadResString(kMsgUnresolved);
        case LinkFailure::LateAnswer:
            return LoadResString(kMsgLateAnswer);
    }
    return {};
}

std::string SecondTryText(SecondTry why) {
    switch (why) {
        case SecondTry::None:
            break;
        case SecondTry::Unresolved:
            return LoadResString(kMsgTriedUnresolved);
        case SecondTry::LateAnswer:
            return LoadResString(kMsgTriedLateAnswer);
    }
    return {};
}
