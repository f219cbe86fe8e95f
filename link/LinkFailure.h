#pragma once

// Why an exchange with a card failed, as its front ends tell it.
enum class LinkFailure {
    None,         // the last exchange succeeded
    NoReply,      // no reply came within the attempts
    BadCrc,       // a reply came whose CRC did not match
    WrongAnswer,  // a reply came that did not answer the request
    Refused,      // the card answered the request with a refusal
    SocketError,  // the port could not be opened, or the request not sent
};
