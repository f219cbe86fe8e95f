/*
 * Lays out network parameters and a local time as the byte bodies of card commands, and reads such
 * parameters back. Encode and Decode share one set of fixed offsets, so a field moved in one must
 * move in the other. Numbers are split by shifts, so the PC's own byte order does not matter.
 */
#include "link/Protocol.h"

namespace {

void PutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void PutQuad(std::uint8_t* at, const std::array<std::uint8_t, 4>& quad) {
    for (int i = 0; i < 4; ++i) {
        at[i] = quad[i];
    }
}

std::array<std::uint8_t, 4> GetQuad(const std::uint8_t* at) {
    return {at[0], at[1], at[2], at[3]};
}

}  // namespace

std::array<std::uint8_t, 17> NetParam::Encode() const {
    std::array<std::uint8_t, 17> bytes{};
    PutQuad(&bytes[0], ipAddress);
    PutLe16(&bytes[4], udpPort);
    PutQuad(&bytes[6], subnetMask);
    PutQuad(&bytes[10], gateway);
    PutLe16(&bytes[14], cardAddress);
    bytes[16] = baudFlag;
    return bytes;
}

// Reads all 17 bytes without a length check, so the caller must hold that many.
NetParam NetParam::Decode(const std::uint8_t* bytes17) {
    NetParam parameters;
    parameters.ipAddress = GetQuad(&bytes17[0]);
    parameters.udpPort = GetLe16(&bytes17[4]);
    parameters.subnetMask = GetQuad(&bytes17[6]);
    parameters.gateway = GetQuad(&bytes17[10]);
    parameters.cardAddress = GetLe16(&bytes17[14]);
    parameters.baudFlag = bytes17[16];
    return parameters;
}

void ToBcd(std::uint8_t* destination, unsigned value, int count) {
    // Works from the last byte back, two decimal digits a turn: 2024 into two bytes stores 0x24,
    // then 0x20.
    for (int i = count - 1; i >= 0; --i) {
        destination[i] = static_cast<std::uint8_t>(((value % 100) / 10) * 16 + value % 10);
        value /= 100;
    }
}

std::array<std::uint8_t, kSetTimeBodySize> BuildSetTimeBody(const std::tm& local) {
    std::array<std::uint8_t, kSetTimeBodySize> body{};
    body[0] = CMD_SET_TIME;
    // tm counts years from 1900 and months and weekdays from 0, hence the additions. The weekday
    // is taken from tm_wday, not worked out from the date.
    ToBcd(&body[1], static_cast<unsigned>(local.tm_year + 1900), 2);
    ToBcd(&body[3], static_cast<unsigned>(local.tm_mon + 1), 1);
    ToBcd(&body[4], static_cast<unsigned>(local.tm_mday), 1);
    ToBcd(&body[5], static_cast<unsigned>(local.tm_hour), 1);
    ToBcd(&body[6], static_cast<unsigned>(local.tm_min), 1);
    ToBcd(&body[7], static_cast<unsigned>(local.tm_sec), 1);
    ToBcd(&body[8], static_cast<unsigned>(local.tm_wday + 1), 1);
    return body;
}
