#pragma once

#include <cstdint>

// Why an exchange with a card failed, as its front ends tell it.
enum class LinkFailure {
    None,         // the last exchange succeeded
    NoReply,      // no reply came within the attempts
    BadCrc,       // a reply came whose CRC did not match
    WrongAnswer,  // a reply came that did not answer the request
    Refused,      // the card answered the request with a refusal
    SocketError,  // the port could not be opened, or the request not sent
    // The PC never found the card's hardware address, so nothing was sent: a body
    // sent meanwhile would wait for the address and reach the card late.
    Unresolved,
    // Every acknowledgement came so late that its body may have set the card behind.
    LateAnswer,
};

// Why a correction took a second try, at a later second: the card's first body could
// have reached it late. None when its first body went out at its slot and was
// acknowledged in time.
enum class SecondTry {
    None,
    Unresolved,  // the PC did not yet know the card's hardware address at its slot
    LateAnswer,  // the acknowledgement came late
};

// Why reply (length bytes, or a negative read code of LinkCodes.h) does not accept
// command, whose acceptance is the command code followed by status 00; None when it
// does.
LinkFailure ReplyFailure(const std::uint8_t* reply, int length, std::uint8_t command);
