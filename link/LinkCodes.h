#pragma once

// The negative results of a transfer. Each transport has its own read codes, so a
// code tells which transport failed and how; no caller shows them.

// CPortBase::Read over a serial line.
constexpr int kSerialNotOpen = -1;       // port not open
constexpr int kSerialLineError = -2;     // a line error was pending; input purged
constexpr int kSerialNoFrameStart = -3;  // no frame start: a read failed or timed out
constexpr int kSerialShortHeader = -4;   // fewer than 7 header bytes after the start
constexpr int kSerialBadLength = -5;     // payload length 0 or above the capacity
constexpr int kSerialShortFrame = -6;    // payload, CRC and end marker incomplete
constexpr int kSerialBadCrc = -7;        // CRC mismatch
constexpr int kSerialNotForUs = -8;      // addressed to another station than the PC

// CPortBase::Read over UDP.
constexpr int kReadNotOpen = -10;        // port not open, or no buffer given
constexpr int kReadNoDatagram = -11;     // nothing within 500 ms, a receive error, or too large
constexpr int kReadNoStartMarker = -12;  // first four bytes are not AC AC AC AC
constexpr int kReadBadLength = -13;      // length 0, above the capacity or above 1033
constexpr int kReadBadCrc = -14;         // CRC mismatch

// CLedCard::Transact, over either transport, beside the port's read codes.
constexpr int kTransactNoPort = -15;      // no port, or the port is not open
constexpr int kTransactNoRequest = -16;   // no request given
constexpr int kTransactNoAttempt = -19;   // the attempt count was not positive
constexpr int kTransactSendFailed = -20;  // the last attempt failed to send
