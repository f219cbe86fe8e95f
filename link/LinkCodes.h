#pragma once

// Results of CPortBase::Read over UDP.
constexpr int kReadNotOpen = -10;        // port not open, or no buffer given
constexpr int kReadNoDatagram = -11;     // nothing within 500 ms, a receive error, or too large
constexpr int kReadNoStartMarker = -12;  // first four bytes are not AC AC AC AC
constexpr int kReadBadLength = -13;      // length 0, above the capacity or above 1033
constexpr int kReadBadCrc = -14;         // CRC mismatch

// Results of CLedCard::Transact beside the port's read codes.
constexpr int kTransactNoPort = -15;      // no port, or the port is not open
constexpr int kTransactNoRequest = -16;   // no request given
constexpr int kTransactNoAttempt = -19;   // the attempt count was not positive
constexpr int kTransactSendFailed = -20;  // the last attempt failed to send
