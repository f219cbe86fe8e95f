#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "link/Crc16.h"
#include "link/Frame.h"
#include "link/Protocol.h"
#include "tests/link/LinkTestUtil.h"

namespace {

Bytes UdpFrame(const Bytes& payload) {
    FrameBuffer buffer{};
    const int length = BuildFrame(buffer, payload.data(), static_cast<int>(payload.size()),
                                  kPcAddress, kUdpCardAddress);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

TEST(Crc16, MatchesTheModbusCheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)), 0x4B37);
}

TEST(Frame, CommandFramesByteForByte) {
    std::tm friday{};
    friday.tm_year = 2024 - 1900;
    friday.tm_mon = 4;
    friday.tm_mday = 17;
    friday.tm_hour = 13;
    friday.tm_min = 45;
    friday.tm_sec = 9;
    friday.tm_wday = 5;
    const auto setTime = BuildSetTimeBody(friday);

    NetParam net;
    net.ipAddress = {192, 168, 1, 100};
    net.udpPort = 5005;
    net.subnetMask = {255, 255, 255, 0};
    net.gateway = {192, 168, 1, 1};
    net.cardAddress = 1;
    net.baudFlag = 1;
    Bytes setNet{CMD_SET_NET};
    for (std::uint8_t b : net.Encode()) {
        setNet.push_back(b);
    }

    struct Case {
        const char* name;
        Bytes payload;
        Bytes frame;
    };
    const Case cases[] = {
        {"query",
         {0x01},
         {0xAC, 0xAC, 0xAC, 0xAC, 0xFE, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x0A, 0x00, 0x01, 0x52, 0xCE,
          0xCA}},
        {"handshake",
         {0x00},
         {0xAC, 0xAC, 0xAC, 0xAC, 0xFE, 0xFF, 0x00, 0x80, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x92, 0x0F,
          0xCA}},
        {"set time",
         Bytes(setTime.begin(), setTime.end()),
         {0xAC, 0xAC, 0xAC, 0xAC, 0xFE, 0xFF, 0x00, 0x80, 0x09, 0x00, 0x0A, 0x00,
          0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x09, 0x06, 0xBE, 0x4B, 0xCA}},
        {"set network", setNet, {0xAC, 0xAC, 0xAC, 0xAC, 0xFE, 0xFF, 0x00, 0x80, 0x12, 0x00, 0x0A,
                                 0x00, 0x03, 0xC0, 0xA8, 0x01, 0x64, 0x8D, 0x13, 0xFF, 0xFF, 0xFF,
                                 0x00, 0xC0, 0xA8, 0x01, 0x01, 0x01, 0x00, 0x01, 0x3B, 0xDE, 0xCA}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UdpFrame(c.payload), c.frame) << c.name;
    }
}

TEST(Frame, BuilderRejectsBadLengthsAndFillsTheRestWithCA) {
    FrameBuffer buffer{};
    const Bytes big(kMaxPayload + 1, 0x55);
    EXPECT_EQ(BuildFrame(buffer, big.data(), 0, kPcAddress, kUdpCardAddress), 0);
    EXPECT_EQ(BuildFrame(buffer, big.data(), kMaxPayload + 1, kPcAddress, kUdpCardAddress), 0);
    EXPECT_EQ(BuildFrame(buffer, nullptr, 1, kPcAddress, kUdpCardAddress), 0);
    EXPECT_EQ(BuildFrame(buffer, big.data(), kMaxPayload, kPcAddress, kUdpCardAddress),
              kFrameBufferSize);

    const std::uint8_t one = 0x01;
    ASSERT_EQ(BuildFrame(buffer, &one, 1, kPcAddress, kUdpCardAddress), 16);
    for (int i = 16; i < kFrameBufferSize; ++i) {
        ASSERT_EQ(buffer[i], 0xCA) << i;
    }
}

}  // namespace
