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
};

// Why reply (length bytes, or a negative read code of LinkCodes.h) does not accept
// command, whose acceptance is the command code followed by status 00; None when it
// does.
LinkFailure ReplyFailure(const std::uint8_t* reply, int length, std::uint8_t command);
