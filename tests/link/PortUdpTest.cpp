/*
 * Runs CPortUDP against a fake socket layer, so that no datagram leaves the process. What a test
 * queues in the fake comes back through Read as a payload length or a negative code, and what
 * Write frames can be looked up in the fake's list of sent datagrams. Open comes first and picks
 * the behaviour under test: with no address the port broadcasts and takes answers from any card,
 * with an address it deals with that one card and passes over the rest. The last test shares one
 * fake between many threads, each with ports of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "link/LinkCodes.h"
#include "link/LocalIp.h"
#include "link/PortUDP.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/support/FakeSocketApi.h"

namespace {

using Option = SocketApi::Option;

// The override of the local address is global to the process, so it is set before each test and
// cleared after it. Without it the bind and source addresses checked below would depend on the
// machine the tests run on.
class PortUdpTest : public ::testing::Test {
protected:
    void SetUp() override { SetLocalIpOverride(kPcIp); }
    void TearDown() override { SetLocalIpOverride(0); }

    // Opens an unbound unicast port, queues the datagram and reads it with the capacity.
    int ReadOne(const Bytes& datagram, int capacity, Bytes* payload = nullptr) {
        // Opening again on each call drops the previous socket and resets the skip count, so one
        // test can call this thousands of times on the same port.
        EXPECT_TRUE(port.Open("10.77.0.2", kCardUdpPort, false));
        sockets.Queue(datagram, kCardIp);
        // Sixteen bytes beyond the stated capacity are filled with 0xEE as well, so a write past
        // the capacity shows up as a changed byte and still lands inside the vector.
        Bytes buffer(static_cast<std::size_t>(capacity) + 16, 0xEE);
        const int result = port.Read(buffer.data(), capacity);
        // The caller gets the whole buffer, guard bytes included, not just the payload that was
        // read.
        if (payload != nullptr) {
            *payload = buffer;
        }
        return result;
    }

    // Must stay declared before the port: members are destroyed in reverse order, and the port's
    // destructor still releases its socket through the fake.
    FakeSocketApi sockets;
    CPortUDP port{sockets};
};

TEST_F(PortUdpTest, BroadcastOpenBindsThePortAndSetsEveryOption) {
    ASSERT_TRUE(port.Open(nullptr, kCardUdpPort, true));
    const auto opened = sockets.Sockets();
    ASSERT_EQ(opened.size(), 1u);
    const auto& s = opened[0];
    EXPECT_EQ(s.options.at(Option::Broadcast), 1);
    EXPECT_EQ(s.options.at(Option::ReceiveTimeoutMs), 500);
    EXPECT_EQ(s.options.at(Option::SendTimeoutMs), 500);
    EXPECT_EQ(s.options.at(Option::ReceiveBuffer), 2048);
    EXPECT_EQ(s.options.at(Option::SendBuffer), 2048);
    // An option that was not set has no entry in the map, so a count of 0 shows that Open did not
    // ask for the forced buffer size.
    EXPECT_EQ(s.options.count(Option::ReceiveBufferForce), 0u);
    // The wildcard address, or replies that cards send by broadcast never arrive;
    // every datagram then names the PC's address it leaves from.
    EXPECT_TRUE(s.bound);
    EXPECT_EQ(s.bindAddress, 0u);
    EXPECT_EQ(s.bindPort, kCardUdpPort);
    EXPECT_EQ(port.LocalAddresses(), std::vector<std::uint32_t>{kPcIp});

    const std::uint8_t query = 0x01;
    ASSERT_TRUE(port.Write(&query, 1));
    const auto sent = sockets.SentDatagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, 0xFFFFFFFFu);
    EXPECT_EQ(sent[0].port, kCardUdpPort);
    EXPECT_EQ(sent[0].source, kPcIp);
}

// The third argument asks for a bind and the first decides to which address: the PC's own when a
// card is given, the wildcard when it is null.
TEST_F(PortUdpTest, BoundUnicastOpenBindsTheLocalAddress) {
    ASSERT_TRUE(port.Open("10.77.0.2", kCardUdpPort, true));
    const auto s = sockets.Sockets().at(0);
    EXPECT_EQ(s.options.count(Option::Broadcast), 0u);
    EXPECT_EQ(s.bindAddress, kPcIp);
    EXPECT_EQ(s.bindPort, kCardUdpPort);
    const std::uint8_t query = 0x00;
    ASSERT_TRUE(port.Write(&query, 1));
    // The socket is already bound to the PC's address, so the datagram itself names no source,
    // unlike one from the broadcast port, which records kPcIp.
    EXPECT_EQ(sockets.SentDatagrams().at(0).source, 0u);
}

TEST_F(PortUdpTest, UnicastOpenLeavesBroadcastOffAndNeedNotBind) {
    ASSERT_TRUE(port.Open("10.77.0.2", kCardUdpPort, false));
    const auto s = sockets.Sockets().at(0);
    EXPECT_EQ(s.options.count(Option::Broadcast), 0u);
    EXPECT_FALSE(s.bound);
    EXPECT_TRUE(port.LocalAddresses().empty());

    const std::uint8_t query = 0x01;
    ASSERT_TRUE(port.Write(&query, 1));
    EXPECT_EQ(sockets.SentDatagrams().at(0).address, kCardIp);
}

// The address a card is listed with is the address its frames go to: every part is
// decimal, as the address check reads it, and a text the check refuses opens nothing.
TEST_F(PortUdpTest, UnicastAddressIsReadAsTheCheckReadsIt) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> destination;
    };
    const Case cases[] = {
        {"10.78.0.10", FakeAddress(10, 78, 0, 10)},
        {"10.78.0.010", FakeAddress(10, 78, 0, 10)},
        {"010.078.000.008", FakeAddress(10, 78, 0, 8)},
        {"10.78.0.09", FakeAddress(10, 78, 0, 9)},
        {"1.2.3.4.5", FakeAddress(1, 2, 3, 4)},
        {"10.78.0.256", std::nullopt},
        {"10.78.0", std::nullopt},
        {"0x0A.78.0.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh fake for each case keeps the list of sent datagrams to that case, so at(0) is
        // its own datagram and an empty list proves that nothing went out.
        FakeSocketApi fake;
        CPortUDP udp(fake);
        const std::uint8_t query = 0x01;
        EXPECT_EQ(udp.Open(c.text, kCardUdpPort, false), c.destination.has_value()) << c.text;
        if (c.destination) {
            ASSERT_TRUE(udp.Write(&query, 1)) << c.text;
            EXPECT_EQ(fake.SentDatagrams().at(0).address, *c.destination) << c.text;
        } else {
            // A refused address leaves the port closed, so Write has to fail too and must not fall
            // back on some other destination.
            EXPECT_FALSE(udp.Write(&query, 1)) << c.text;
            EXPECT_TRUE(fake.SentDatagrams().empty()) << c.text;
        }
    }
}

// Opens with a null address and a bind, because that is the mode that goes through all these
// steps: a unicast port does not set the broadcast option and need not bind.
TEST_F(PortUdpTest, EveryFailingOpenStepGivesFalse) {
    struct Case {
        const char* name;
        void (*arrange)(FakeSocketApi&);
    };
    const Case cases[] = {
        {"socket", [](FakeSocketApi& f) { f.FailOpen(true); }},
        {"broadcast", [](FakeSocketApi& f) { f.FailOption(Option::Broadcast, true); }},
        {"bind", [](FakeSocketApi& f) { f.FailBind(true); }},
        {"receive timeout", [](FakeSocketApi& f) { f.FailOption(Option::ReceiveTimeoutMs, true); }},
        {"send timeout", [](FakeSocketApi& f) { f.FailOption(Option::SendTimeoutMs, true); }},
        {"receive buffer", [](FakeSocketApi& f) { f.FailOption(Option::ReceiveBuffer, true); }},
        {"send buffer", [](FakeSocketApi& f) { f.FailOption(Option::SendBuffer, true); }},
    };
    for (const Case& c : cases) {
        FakeSocketApi fake;
        c.arrange(fake);
        {
            // The inner scope ends the port's life before the sockets are counted, so the count
            // covers the failed Open and the destructor together.
            CPortUDP udp(fake);
            EXPECT_FALSE(udp.Open(nullptr, kCardUdpPort, true)) << c.name;
        }
        EXPECT_EQ(fake.OpenSocketCount(), 0) << c.name << ": socket left open";
    }
}

TEST_F(PortUdpTest, SecondBoundPortOnTheSameAddressFails) {
    // The fake refuses a second bind only on the same socket; the real system refuses
    // it across sockets. What matters here is that Open reports the refusal.
    sockets.FailBind(true);
    EXPECT_FALSE(port.Open(nullptr, kCardUdpPort, true));
}

TEST_F(PortUdpTest, ReopenCloseAndDestructionReleaseTheSocket) {
    EXPECT_EQ(port.GetPortType(), 1);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Open(nullptr, kCardUdpPort, false));
    ASSERT_TRUE(port.Open("10.77.0.2", kCardUdpPort, false));
    // Sockets() also keeps the closed ones: two were created in all, but only one is still open,
    // so the second Open released the first socket.
    EXPECT_EQ(sockets.Sockets().size(), 2u);
    EXPECT_EQ(sockets.OpenSocketCount(), 1);
    EXPECT_EQ(port.GetPortType(), 1);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
    EXPECT_EQ(port.GetPortType(), 1);
    {
        CPortUDP other(sockets);
        ASSERT_TRUE(other.Open("10.77.0.2", kCardUdpPort, false));
        EXPECT_EQ(sockets.OpenSocketCount(), 1);
    }
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

TEST_F(PortUdpTest, WriteSendsOnlyWholeFramesOfValidLength) {
    // One byte more than the largest payload, so the same array serves the refused length of 1034
    // and the accepted one of 1033.
    const Bytes payload(1034, 0x5A);
    EXPECT_FALSE(port.Write(payload.data(), 1)) << "closed port";
    ASSERT_TRUE(port.Open("10.77.0.2", kCardUdpPort, false));
    EXPECT_FALSE(port.Write(payload.data(), 0));
    EXPECT_FALSE(port.Write(payload.data(), 1034));
    EXPECT_FALSE(port.Write(nullptr, 1));
    EXPECT_TRUE(sockets.SentDatagrams().empty());

    ASSERT_TRUE(port.Write(payload.data(), 1033));
    const auto sent = sockets.SentDatagrams();
    ASSERT_EQ(sent.size(), 1u);
    // 1033 payload bytes plus 15 of envelope: 12 before the payload, 2 of CRC and 1 end marker.
    EXPECT_EQ(sent[0].bytes.size(), 1048u);

    sockets.FailSends(1);
    EXPECT_FALSE(port.Write(payload.data(), 1)) << "send error";
    sockets.ShortSends(true);
    // A send that takes only part of the frame counts as a failure, since the card could not use
    // the piece that went out.
    EXPECT_FALSE(port.Write(payload.data(), 1)) << "short send";
}

TEST_F(PortUdpTest, ReadCodes) {
    const Bytes reply = FrameOf({0x07, 0x00});
    Bytes flipped = reply;
    // Changes the payload but leaves the CRC as built, so marker and length still pass and only
    // the CRC comparison can refuse the frame.
    flipped[kPayloadOffset + 1] ^= 0x01;
    Bytes modbusOrder = reply;
    // With a two-byte payload the CRC lies at offsets 2 and 3 from the payload's start. Swapping
    // its bytes tests the byte order only if they differ, hence the assertion after it.
    std::swap(modbusOrder[kPayloadOffset + 2], modbusOrder[kPayloadOffset + 3]);
    ASSERT_NE(modbusOrder, reply);
    Bytes noMarker = reply;
    noMarker[2] = 0xAB;
    Bytes zeroLength = reply;
    zeroLength[8] = 0;
    Bytes tooLong = reply;
    // The length is stored low byte first: 0x0A + 0x04 * 256 = 1034, one above the largest
    // payload.
    tooLong[8] = 0x0A;  // 1034
    tooLong[9] = 0x04;
    // The one two-byte payload whose frame has the CRC 0000, sent without its CRC and
    // end marker: the zeros the reader pads a short datagram with match that CRC.
    Bytes cutZeroCrc;
    // Tries the two-byte payloads from 0000 to FFFF and stops at the first match; the assertion
    // after the loop catches a change of CRC that would leave the case without data.
    for (unsigned value = 0; value <= 0xFFFF && cutZeroCrc.empty(); ++value) {
        const Bytes frame =
            FrameOf({static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
        if (frame[kPayloadOffset + 2] == 0 && frame[kPayloadOffset + 3] == 0) {
            cutZeroCrc.assign(frame.begin(), frame.end() - 3);
        }
    }
    ASSERT_FALSE(cutZeroCrc.empty());

    struct Case {
        const char* name;
        Bytes datagram;
        int capacity;
        int expected;
    };
    // Each case isolates one check. Length 1034 comes with a capacity of 2048, so the frame limit
    // must refuse it and not the capacity; 41 bytes is a legal length that only the capacity of 2
    // rules out. The oversized datagram consists of marker bytes, yet its size alone makes it
    // count as no datagram.
    const Case cases[] = {
        {"valid", reply, 2, 2},
        {"start marker", noMarker, 2, kReadNoStartMarker},
        {"length 0", zeroLength, 2, kReadBadLength},
        {"length 41 for capacity 2", FrameOf(Bytes(41, 0x01)), 2, kReadBadLength},
        {"length 1034", tooLong, 2048, kReadBadLength},
        {"flipped bit", flipped, 2, kReadBadCrc},
        {"Modbus-order CRC", modbusOrder, 2, kReadBadCrc},
        {"truncated", Bytes(reply.begin(), reply.end() - 4), 2, kReadBadCrc},
        {"cut before a CRC of 0000", cutZeroCrc, 2, kReadBadCrc},
        {"empty datagram", {}, 2, kReadNoDatagram},
        {"larger than a frame", Bytes(kFrameBufferSize + 1, 0xAC), 2, kReadNoDatagram},
    };
    for (const Case& c : cases) {
        FakeSocketApi fake;
        CPortUDP udp(fake);
        ASSERT_TRUE(udp.Open("10.77.0.2", kCardUdpPort, false));
        fake.Queue(c.datagram, kCardIp);
        Bytes buffer(64, 0xEE);
        EXPECT_EQ(udp.Read(buffer.data(), c.capacity), c.expected) << c.name;
        // The unicast port passes over the bad datagram and waits for another. As none is queued,
        // it returns the code of the one it refused, and the caller's buffer must still be as it
        // was.
        if (c.expected < 0) {
            EXPECT_EQ(buffer, Bytes(64, 0xEE)) << c.name << ": buffer touched";
        } else {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), (Bytes{0x07, 0x00})) << c.name;
            EXPECT_EQ(buffer[2], 0xEE) << c.name << ": copied past the payload";
        }
    }
}

// A missing buffer gives the same code as a closed port, even when the port is open; an open port
// with nothing queued gives a different one.
TEST_F(PortUdpTest, ReadWithoutPortBufferOrDatagram) {
    std::uint8_t buffer[2];
    EXPECT_EQ(port.Read(buffer, 2), kReadNotOpen);
    ASSERT_TRUE(port.Open("10.77.0.2", kCardUdpPort, false));
    EXPECT_EQ(port.Read(nullptr, 2), kReadNotOpen);
    EXPECT_EQ(port.Read(buffer, 2), kReadNoDatagram);
}

TEST_F(PortUdpTest, BoundPortSkipsItsOwnBroadcast) {
    ASSERT_TRUE(port.Open(nullptr, kCardUdpPort, true));
    sockets.Queue(FrameOf({0x00, 0x00}), kPcIp);
    sockets.Queue(FrameOf({0x00, 0x01}), kCardIp);
    std::uint8_t buffer[2] = {};
    ASSERT_EQ(port.Read(buffer, 2), 2);
    // The second payload byte tells the two frames apart: 0x00 is the PC's own, 0x01 the card's.
    EXPECT_EQ(buffer[1], 0x01);

    sockets.Queue(FrameOf({0x00, 0x00}), kPcIp);
    // With only its own broadcast to read, the port reports that nothing came and does not hand
    // back its own query as an answer.
    EXPECT_EQ(port.Read(buffer, 2), kReadNoDatagram);
}

// A port opened to one card takes only a sound frame of that card's, from its address
// and port: any other host may send to the worker's port, and a card's switch may
// send junk first. What it passes over it counts, and it goes on waiting for the
// reply; what it gives when none comes says what the card sent, if anything.
TEST_F(PortUdpTest, UnicastPortTakesOnlyASoundFrameOfItsCard) {
    const std::uint32_t otherHost = FakeAddress(10, 77, 0, 3);
    const Bytes reply = FrameOf({0x07, 0x00});
    Bytes spoiled = reply;
    // The second byte from the end is the last of the CRC. Flipping the final byte would spoil
    // nothing, as the end marker is not checked.
    spoiled[spoiled.size() - 2] ^= 0xFF;
    struct Sent {
        Bytes bytes;
        std::uint32_t from;
        std::uint16_t fromPort;
    };
    // Only what comes from the card's address and port can set the returned code: a spoiled frame
    // of the card gives kReadBadCrc, while a sound one from elsewhere leaves kReadNoDatagram. Both
    // add one to the skip count. In the junk case the count is 4: bad CRC, empty, oversized and no
    // start marker.
    const struct {
        const char* name;
        std::vector<Sent> datagrams;
        int result;
        std::uint32_t skipped;
    } cases[] = {
        {"the card's reply", {{reply, kCardIp, kCardUdpPort}}, 2, 0},
        {"another host's", {{reply, otherHost, kCardUdpPort}}, kReadNoDatagram, 1},
        {"the card's address, another port", {{reply, kCardIp, 5006}}, kReadNoDatagram, 1},
        {"the PC's own address", {{reply, kPcIp, kCardUdpPort}}, kReadNoDatagram, 1},
        {"another host's before the card's",
         {{FrameOf({0x07, 0x01}), otherHost, kCardUdpPort}, {reply, kCardIp, kCardUdpPort}},
         2,
         1},
        {"junk before the reply",
         {{spoiled, kCardIp, kCardUdpPort},
          {Bytes{}, kCardIp, kCardUdpPort},
          {Bytes(kFrameBufferSize + 1, 0xAC), kCardIp, kCardUdpPort},
          {Bytes{'h', 'i'}, kCardIp, kCardUdpPort},
          {reply, kCardIp, kCardUdpPort}},
         2,
         4},
        {"only a spoiled reply", {{spoiled, kCardIp, kCardUdpPort}}, kReadBadCrc, 1},
        {"a reply too long for the buffer, then the reply",
         {{FrameOf(Bytes(41, 0x07)), kCardIp, kCardUdpPort}, {reply, kCardIp, kCardUdpPort}},
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocketApi fake;
        CPortUDP udp(fake);
        ASSERT_TRUE(udp.Open("10.77.0.2", kCardUdpPort, false));
        for (const Sent& datagram : c.datagrams) {
            fake.Queue(datagram.bytes, datagram.from, datagram.fromPort);
        }
        std::uint8_t buffer[2] = {};
        EXPECT_EQ(udp.Read(buffer, 2), c.result);
        EXPECT_EQ(udp.Skipped(), c.skipped);
        if (c.result > 0) {
            // The other host's frame carries 0x01 here, so a zero shows that the card's own reply
            // was the one copied.
            EXPECT_EQ(buffer[1], 0x00);
            EXPECT_EQ(udp.LastSender(), kCardIp);
        }
        // A new opening counts afresh.
        ASSERT_TRUE(udp.Open("10.77.0.2", kCardUdpPort, false));
        EXPECT_EQ(udp.Skipped(), 0u);
    }
}

// A search takes every answer, from any card; a bad one ends the read at once.
TEST_F(PortUdpTest, BroadcastPortTakesTheFirstDatagramOfAnyCard) {
    ASSERT_TRUE(port.Open(nullptr, kCardUdpPort, true));
    sockets.Queue(FrameOf({0x01, 0x00}), FakeAddress(10, 77, 0, 3), 6000);
    std::uint8_t buffer[2] = {};
    EXPECT_EQ(port.Read(buffer, 2), 2);
    sockets.Queue(Bytes{'h', 'i'}, kCardIp);
    sockets.Queue(FrameOf({0x01, 0x00}), kCardIp);
    // A sound frame is already waiting behind the bad datagram, yet this read returns the error
    // and leaves that frame for a later call. Nothing is counted as skipped, since the bad
    // datagram was reported.
    EXPECT_EQ(port.Read(buffer, 2), kReadNoStartMarker);
    EXPECT_EQ(port.Skipped(), 0u);
}

TEST_F(PortUdpTest, SkippedDatagramLeavesNothingBehindForTheNext) {
    // Our own whole frame, then a card's frame cut after its header: the cut frame must
    // not be completed by the bytes of the skipped one.
    const Bytes whole = FrameOf({0x07, 0x00});
    ASSERT_TRUE(port.Open(nullptr, kCardUdpPort, true));
    sockets.Queue(whole, kPcIp);
    // The 12 bytes kept still announce a payload of 2. If the rest of the skipped frame were left
    // in the receive buffer, payload and CRC would fit exactly and Read would return 2.
    sockets.Queue(Bytes(whole.begin(), whole.begin() + kPayloadOffset), kCardIp);
    std::uint8_t buffer[2] = {};
    EXPECT_EQ(port.Read(buffer, 2), kReadBadCrc);
}

// Whatever arrives from the network gives a code or a payload that fits the buffer,
// and never reads or writes out of bounds (run these under AddressSanitizer too).
TEST_F(PortUdpTest, HostileDatagramsNeverOverrun) {
    const Bytes reply = FrameOf(Bytes(41, 0x01));
    // The end marker is not checked, so only cuts into the CRC and before must fail.
    for (std::size_t cut = 0; cut + 1 < reply.size(); ++cut) {
        Bytes payload;
        const int result = ReadOne(Bytes(reply.begin(), reply.begin() + cut), 41, &payload);
        EXPECT_LT(result, 0) << "cut at " << cut;
    }

    Bytes hugeLength = reply;
    hugeLength[8] = hugeLength[9] = 0xFF;
    EXPECT_EQ(ReadOne(hugeLength, 41), kReadBadLength);
    // The claimed length of 65535 would fit this capacity of 65536, so the refusal has to come
    // from the limit on the frame and not from the size of the caller's buffer.
    EXPECT_EQ(ReadOne(hugeLength, 0x10000), kReadBadLength);

    Bytes garbage(1 << 20);
    // The fixed seed gives the same datagrams on each run, so the round number in a failure
    // message is enough to reproduce it.
    std::mt19937 random(1234);
    for (auto& b : garbage) {
        b = static_cast<std::uint8_t>(random());
    }
    EXPECT_EQ(ReadOne(garbage, 41), kReadNoDatagram);

    for (int round = 0; round < 2000; ++round) {
        // Sizes run from 0 to 19 bytes above the frame buffer, so some datagrams are too large to
        // be a frame.
        Bytes datagram(random() % (kFrameBufferSize + 20));
        for (auto& b : datagram) {
            b = static_cast<std::uint8_t>(random());
        }
        if (datagram.size() >= 12 && round % 2 == 0) {
            // A believable header, so that the length and CRC checks get exercised.
            datagram[0] = datagram[1] = datagram[2] = datagram[3] = 0xAC;
            // A high byte of 0 to 4 gives lengths from 0 to 1279, on both sides of the limit of
            // 1033. Purely random bytes would nearly always be far too long and seldom reach the
            // CRC check.
            datagram[9] = static_cast<std::uint8_t>(random() % 5);
        }
        const int capacity = static_cast<int>(random() % 1100);
        Bytes buffer;
        const int result = ReadOne(datagram, capacity, &buffer);
        // Zero is not a valid result: a payload has at least one byte, and a failure is negative.
        // A capacity of 0 therefore has to give a code.
        ASSERT_TRUE(result <= capacity && result != 0) << "round " << round;
        // After a failure the check starts at byte 0, as nothing may have been written; after a
        // success it starts right behind the payload and runs through the guard bytes.
        const std::size_t untouchedFrom = result < 0 ? 0 : static_cast<std::size_t>(result);
        for (std::size_t i = untouchedFrom; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], 0xEE) << "round " << round << ": wrote past the payload";
        }
    }
}

// Each correction worker owns a port on its own thread; every port must get the
// answer of its own card.
TEST(PortUdpThreads, PortsOnSeveralThreadsGetTheirOwnReplies) {
    FakeSocketApi sockets;
    sockets.SetResponder([](const FakeSocketApi::Sent& sent) {
        const auto* ip = reinterpret_cast<const std::uint8_t*>(&sent.address);
        return std::vector<FakeSocketApi::Datagram>{{FrameOf({0x07, ip[3]}), sent.address}};
    });
    constexpr int kCards = 32;
    constexpr int kRounds = 50;
    // The workers only count their failures here, and the test thread checks the sum once they
    // have all been joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int card = 1; card <= kCards; ++card) {
        // The card number is captured by value because the loop goes on changing it while the
        // threads run; the fake and the counter are shared by reference and outlive the joins.
        workers.emplace_back([&sockets, &mismatches, card] {
            const std::string address = "10.78.0." + std::to_string(card);
            for (int round = 0; round < kRounds; ++round) {
                // A new port for each round also makes the threads open and release sockets in the
                // shared fake at the same time.
                CPortUDP port(sockets);
                const std::uint8_t request = 0x07;
                std::uint8_t reply[2] = {};
                // The reply buffer starts as zeros and the cards count from 1, so a reply that was
                // never written cannot pass for a match.
                if (!port.Open(address.c_str(), kCardUdpPort, false) || !port.Write(&request, 1) ||
                    port.Read(reply, 2) != 2 || reply[1] != card) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(mismatches, 0);
    // 32 cards times 50 rounds make 1600 requests; a lost or doubled one would show here.
    EXPECT_EQ(sockets.SentDatagrams().size(), static_cast<std::size_t>(kCards * kRounds));
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

}  // namespace
