/*
 * Checks the reading and building of raw Ethernet frames: ARP requests in, ARP replies out, and
 * UDP datagrams in. ArpRequestFrame and UdpFrameBytes build well-formed frames byte by byte, and
 * the rejection cases spoil them through a patched byte, a cut or, for ARP, the choice of target.
 * The tests with accepted frames give the rejection cases their meaning, since they show that the
 * unspoiled frame passes.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/EthernetFrame.h"
#include "sim/SimCard.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kPcMac = {0x5a, 0x11, 0x22, 0x33, 0x44, 0x55};

// Works on its own copy, so the frame passed in stays whole.
Bytes CutShort(Bytes frame, std::size_t size) {
    frame.resize(size);
    return frame;
}

// An ARP request from the PC (10.77.0.1) for target, with the fields after the
// Ethernet header as given; patch changes one byte (offset, value) when offset >= 0.
Bytes ArpRequestFrame(const char* target, int patchAt = -1, std::uint8_t patch = 0) {
    // Offsets for patchAt: destination 0, source 6, EtherType 12, ARP header fields 14 to 21,
    // sender MAC 22, sender IP 28, target MAC 32, target IP 38. The content ends at byte 42 and
    // the rest is padding.
    Bytes frame = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    frame.insert(frame.end(), kPcMac.begin(), kPcMac.end());
    const Bytes arp = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01};
    frame.insert(frame.end(), arp.begin(), arp.end());
    frame.insert(frame.end(), kPcMac.begin(), kPcMac.end());
    frame.insert(frame.end(), {10, 77, 0, 1, 0, 0, 0, 0, 0, 0});
    const std::uint32_t address = inet_addr(target);
    const auto* parts = reinterpret_cast<const std::uint8_t*>(&address);
    frame.insert(frame.end(), parts, parts + 4);
    frame.resize(60);  // padded to the shortest Ethernet frame
    if (patchAt >= 0) {
        frame[static_cast<std::size_t>(patchAt)] = patch;
    }
    return frame;
}

TEST(EthernetFrameTest, CardHardwareAddressIsLocalAndFromTheAddress) {
    // The fixed prefix 02:4c is followed by the four address octets, so different IP addresses
    // give different hardware addresses. The first byte 0x02 has the locally administered bit set
    // and the multicast bit clear.
    EXPECT_EQ(CardHardwareAddress(inet_addr("10.77.128.3")),
              (HardwareAddress{0x02, 0x4c, 10, 77, 128, 3}));
}

TEST(EthernetFrameTest, ArpRequestIsAnsweredFromTheCardsAddress) {
    const auto request = ParseArpRequest(ArpRequestFrame("10.77.128.3"));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->targetIp, inet_addr("10.77.128.3"));
    EXPECT_EQ(request->senderIp, inet_addr("10.77.0.1"));

    const Bytes reply = ArpReply(*request, CardHardwareAddress(request->targetIp));
    const Bytes card = {0x02, 0x4c, 10, 77, 128, 3};
    // The asker's MAC appears twice, as Ethernet destination and as ARP target, and the card's
    // twice as the sender. The opcode becomes 2, and the expected reply is 42 bytes long, without
    // padding.
    Bytes expected = kPcMac;
    expected.insert(expected.end(), card.begin(), card.end());
    expected.insert(expected.end(), {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x02});
    expected.insert(expected.end(), card.begin(), card.end());
    expected.insert(expected.end(), {10, 77, 128, 3});
    expected.insert(expected.end(), kPcMac.begin(), kPcMac.end());
    expected.insert(expected.end(), {10, 77, 0, 1});
    EXPECT_EQ(reply, expected);
}

TEST(EthernetFrameTest, FramesThatAskNothingOfACard) {
    struct Case {
        const char* what;
        Bytes frame;
    };
    // Each patch hits one field: 13 turns the EtherType into 0x0800, 21 the opcode into 2, 15 the
    // hardware type into 6, 16 the protocol type into 0x8600, and 19 the protocol address length
    // into 16. The announcement has the same sender and target IP, and 41 bytes lack the last
    // octet of the target.
    const Case cases[] = {
        {"an IPv4 frame", ArpRequestFrame("10.77.128.3", 13, 0x00)},
        {"a reply", ArpRequestFrame("10.77.128.3", 21, 0x02)},
        {"no Ethernet", ArpRequestFrame("10.77.128.3", 15, 0x06)},
        {"not for IPv4", ArpRequestFrame("10.77.128.3", 16, 0x86)},
        {"another address length", ArpRequestFrame("10.77.128.3", 19, 16)},
        {"an announcement", ArpRequestFrame("10.77.0.1")},
        {"cut short", CutShort(ArpRequestFrame("10.77.128.3"), 41)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseArpRequest(c.frame).has_value()) << c.what;
    }
}

// A UDP datagram from 10.77.0.1:40000 to 10.77.128.3:5005 with payload, to the card's
// hardware address; patch as above.
Bytes UdpFrameBytes(const Bytes& payload, int patchAt = -1, std::uint8_t patch = 0) {
    // Offsets for patchAt: EtherType 12, IPv4 header 14 to 33, UDP header 34 to 41, payload from
    // 42.
    Bytes frame = {0x02, 0x4c, 10, 77, 128, 3};
    frame.insert(frame.end(), kPcMac.begin(), kPcMac.end());
    frame.insert(frame.end(), {0x08, 0x00});
    // The IP total length counts both headers: a 20-byte payload gives 48, stored as 0x00 0x30 at
    // offsets 16 and 17.
    const auto total = static_cast<std::uint16_t>(20 + 8 + payload.size());
    // The header checksum is left at zero, not computed, so the tests need a parser that accepts
    // it unchecked. The byte 0x40 at offset 20 is the don't-fragment flag, which must not be taken
    // for a fragment.
    frame.insert(frame.end(), {0x45,
                               0x00,
                               static_cast<std::uint8_t>(total >> 8),
                               static_cast<std::uint8_t>(total),
                               0x12,
                               0x34,
                               0x40,
                               0x00,
                               64,
                               17,
                               0x00,
                               0x00,
                               10,
                               77,
                               0,
                               1,
                               10,
                               77,
                               128,
                               3});
    const auto udp = static_cast<std::uint16_t>(8 + payload.size());
    // Ports go high byte first: 0x9c40 is 40000 and 0x138d is 5005. A zero UDP checksum over IPv4
    // means that none was computed.
    frame.insert(frame.end(), {0x9c, 0x40, 0x13, 0x8d, static_cast<std::uint8_t>(udp >> 8),
                               static_cast<std::uint8_t>(udp), 0x00, 0x00});
    frame.insert(frame.end(), payload.begin(), payload.end());
    if (frame.size() < 60) {
        frame.resize(60);
    }
    if (patchAt >= 0) {
        frame[static_cast<std::size_t>(patchAt)] = patch;
    }
    return frame;
}

TEST(EthernetFrameTest, UdpDatagramToACardPaddedOrNot) {
    // One payload byte makes a 43-byte frame padded to 60, so the parser must go by the length
    // fields or it would return 17 bytes of padding as well. With 100 bytes the frame has no
    // padding.
    for (const Bytes& payload : {Bytes{0x01}, Bytes(100, 0xAC)}) {
        const Bytes frame = UdpFrameBytes(payload);
        const auto datagram = ParseUdpFrame(frame);
        ASSERT_TRUE(datagram.has_value()) << payload.size();
        EXPECT_EQ(datagram->destinationMac, (HardwareAddress{0x02, 0x4c, 10, 77, 128, 3}));
        EXPECT_EQ(datagram->sourceIp, inet_addr("10.77.0.1"));
        EXPECT_EQ(datagram->destinationIp, inet_addr("10.77.128.3"));
        EXPECT_EQ(datagram->sourcePort, 40000);
        EXPECT_EQ(datagram->destinationPort, 5005);
        EXPECT_EQ(Bytes(datagram->payload.begin(), datagram->payload.end()), payload);
    }
}

TEST(EthernetFrameTest, FramesThatCarryNoWholeUdpDatagram) {
    struct Case {
        const char* what;
        Bytes frame;
    };
    const Bytes payload(20, 0x55);
    // The length cases set against the real sizes: 0x0530 claims 1328 IP bytes where 48 are
    // present, 0x40 claims 64 UDP bytes where 28 are, and 7 is less than the 8-byte UDP header.
    // 0x44 gives a 16-byte IP header, below the minimum of 20. 0x20 sets the more-fragments flag,
    // 0x08 a non-zero fragment offset, and 30 bytes end inside the IP header.
    const Case cases[] = {
        {"ARP", UdpFrameBytes(payload, 13, 0x06)},
        {"IPv6 header", UdpFrameBytes(payload, 14, 0x65)},
        {"header too short", UdpFrameBytes(payload, 14, 0x44)},
        {"TCP", UdpFrameBytes(payload, 23, 6)},
        {"first fragment", UdpFrameBytes(payload, 20, 0x20)},
        {"later fragment", UdpFrameBytes(payload, 21, 0x08)},
        {"longer than the frame", UdpFrameBytes(payload, 16, 0x05)},
        {"UDP length past the IP length", UdpFrameBytes(payload, 39, 0x40)},
        {"UDP length below its header", UdpFrameBytes(payload, 39, 0x07)},
        {"cut short", CutShort(UdpFrameBytes(payload), 30)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ParseUdpFrame(c.frame).has_value()) << c.what;
    }
}

}  // namespace
