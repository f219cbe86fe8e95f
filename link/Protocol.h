#pragma once

#include <array>
#include <cstdint>
#include <ctime>

constexpr std::uint8_t CMD_HANDSHAKE = 0x00;
constexpr std::uint8_t CMD_QUERY = 0x01;
constexpr std::uint8_t CMD_SET_NET = 0x03;
constexpr std::uint8_t CMD_SET_TIME = 0x07;

constexpr int kSetTimeBodySize = 9;
constexpr int kQueryReplySize = 41;

// What a card reports to the query: bytes 2..40 of the reply. Multi-byte numbers
// are little-endian; addresses are four bytes in dotted order.
struct CardNetInfo {
    std::array<std::uint8_t, 39> bytes{};

    std::uint16_t TypeCode() const { return Le16(0); }
    std::array<std::uint8_t, 4> IpAddress() const { return Quad(15); }
    std::uint16_t UdpPort() const { return Le16(19); }
    std::array<std::uint8_t, 4> SubnetMask() const { return Quad(21); }
    std::array<std::uint8_t, 4> Gateway() const { return Quad(25); }
    std::uint16_t CardAddress() const { return Le16(29); }
    std::uint8_t BaudFlag() const { return bytes[31]; }

private:
    std::uint16_t Le16(int at) const {
        return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    std::array<std::uint8_t, 4> Quad(int at) const {
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }
};

// The body of CMD_SET_NET after the command code.
struct NetParam {
    std::array<std::uint8_t, 4> ipAddress{};
    std::uint16_t udpPort = 0;
    std::array<std::uint8_t, 4> subnetMask{};
    std::array<std::uint8_t, 4> gateway{};
    std::uint16_t cardAddress = 0;
    std::uint8_t baudFlag = 0;  // 0 = 9600, 1 = 57600

    std::array<std::uint8_t, 17> Encode() const;
    static NetParam Decode(const std::uint8_t* bytes17);
};

// Writes value as packed BCD into count bytes, most significant pair first; digits
// that do not fit are dropped.
void ToBcd(std::uint8_t* destination, unsigned value, int count);

// 07, year (2 bytes), month, day, hour, minute, second, weekday (01 = Sunday), BCD.
std::array<std::uint8_t, kSetTimeBodySize> BuildSetTimeBody(const std::tm& local);
