/*
 * Pins the byte layouts of the link protocol: numbers packed as BCD, the 17-byte network parameter
 * block, and that same block at offset 15 of a card's information record. The first two are
 * compared with bytes written out by hand, so an encoder and decoder that are wrong in the same
 * way still fail. The third feeds the encoder's output to the record's accessors, which ties the
 * two layouts together.
 */
#include <gtest/gtest.h>

#include "link/Protocol.h"
#include "tests/link/LinkTestUtil.h"

namespace {

TEST(ToBcd, PacksDigitsMostSignificantPairFirst) {
    struct Case {
        unsigned value;
        int count;
        Bytes expected;
    };
    // The count is in bytes, two digits each: 12345 in 2 bytes keeps its low four digits, 5 in 2
    // bytes is padded with zeros in front.
    const Case cases[] = {
        {2024, 2, {0x20, 0x24}}, {7, 1, {0x07}},           {5, 2, {0x00, 0x05}},
        {59, 1, {0x59}},         {12345, 2, {0x23, 0x45}}, {123, 1, {0x23}},
    };
    for (const Case& c : cases) {
        // One spare byte holding 0xEE shows a write past the requested count.
        Bytes out(static_cast<std::size_t>(c.count) + 1, 0xEE);
        ToBcd(out.data(), c.value, c.count);
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.expected) << c.value;
        EXPECT_EQ(out.back(), 0xEE) << c.value;
    }
}

TEST(NetParam, EncodesTheWireLayoutAndDecodesItBack) {
    NetParam parameters;
    parameters.ipAddress = {192, 168, 1, 100};
    parameters.udpPort = 5005;
    parameters.subnetMask = {255, 255, 255, 0};
    parameters.gateway = {192, 168, 1, 1};
    parameters.cardAddress = 0x0201;
    parameters.baudFlag = 1;
    const auto bytes = parameters.Encode();
    // Port and card address go low byte first: 5005 is 0x138D and becomes 0x8D, 0x13.
    const Bytes expected{0xC0, 0xA8, 0x01, 0x64, 0x8D, 0x13, 0xFF, 0xFF, 0xFF,
                         0x00, 0xC0, 0xA8, 0x01, 0x01, 0x01, 0x02, 0x01};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

    const NetParam back = NetParam::Decode(bytes.data());
    EXPECT_EQ(back.ipAddress, parameters.ipAddress);
    EXPECT_EQ(back.udpPort, parameters.udpPort);
    EXPECT_EQ(back.subnetMask, parameters.subnetMask);
    EXPECT_EQ(back.gateway, parameters.gateway);
    EXPECT_EQ(back.cardAddress, parameters.cardAddress);
    EXPECT_EQ(back.baudFlag, parameters.baudFlag);
}

TEST(CardNetInfo, NetworkFieldsHaveTheLayoutOfNetParam) {
    NetParam parameters;
    parameters.ipAddress = {10, 78, 1, 2};
    parameters.udpPort = 5005;
    parameters.subnetMask = {255, 255, 0, 0};
    parameters.gateway = {10, 78, 0, 1};
    parameters.cardAddress = 7;
    parameters.baudFlag = 1;
    CardNetInfo info;
    info.bytes[0] = 0x05;
    const auto encoded = parameters.Encode();
    std::copy(encoded.begin(), encoded.end(), info.bytes.begin() + 15);
    EXPECT_EQ(info.TypeCode(), 0x0005);
    EXPECT_EQ(info.IpAddress(), parameters.ipAddress);
    EXPECT_EQ(info.UdpPort(), 5005);
    EXPECT_EQ(info.SubnetMask(), parameters.subnetMask);
    EXPECT_EQ(info.Gateway(), parameters.gateway);
    EXPECT_EQ(info.CardAddress(), 7);
    EXPECT_EQ(info.BaudFlag(), 1);
}

}  // namespace
