/*
 * Checks how a simulated card answers a request payload: which reply it builds, which requests it
 * leaves unanswered, and which of its settings a request changes. Card makes the starting state,
 * Answer passes a raw payload to AnswerRequest, and PayloadOf unwraps the framed reply through
 * CheckFrame so that a case can compare payload bytes alone. AnswerRequest may change the card it
 * is given, so independent cases start from a new card, and one is reused where that change is
 * under test.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <optional>

#include "link/Frame.h"
#include "link/Protocol.h"
#include "sim/CardBehaviour.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

SimCard Card(CardMode mode = CardMode::Ok) {
    SimCard card;
    card.ip = inet_addr("10.78.0.7");
    card.mask = inet_addr("255.255.255.0");
    card.gateway = inet_addr("10.78.0.1");
    card.cardAddress = 3;
    card.typeCode = 0x0105;
    card.mode = mode;
    return card;
}

Bytes Answer(SimCard& card, const Bytes& request, bool broadcast = false) {
    return AnswerRequest(card, request.data(), static_cast<int>(request.size()), broadcast);
}

// The payload of a reply frame that checks, or nothing.
std::optional<Bytes> PayloadOf(const Bytes& reply) {
    // Zero-filled because CheckFrame gets the whole buffer and no datagram length. The size test
    // below must come before the copy, which would otherwise run past the fixed array.
    FrameBuffer frame{};
    if (reply.size() > frame.size()) {
        return std::nullopt;
    }
    std::copy(reply.begin(), reply.end(), frame.begin());
    // Negative means the frame was rejected; otherwise this is the payload length, and it decides
    // how many bytes are cut out from kPayloadOffset on.
    const int length = CheckFrame(frame, kMaxPayload);
    if (length < 0) {
        return std::nullopt;
    }
    return Bytes(frame.begin() + kPayloadOffset, frame.begin() + kPayloadOffset + length);
}

Bytes SetNetRequest(const char* ip, std::uint16_t port, std::uint16_t cardAddress,
                    std::uint8_t baudFlag) {
    // The mask and gateway set here differ from those of Card(), so a test can tell whether the
    // card really took them over.
    NetParam parameters;
    const std::uint32_t address = inet_addr(ip);
    std::memcpy(parameters.ipAddress.data(), &address, 4);
    parameters.udpPort = port;
    parameters.subnetMask = {255, 255, 0, 0};
    parameters.gateway = {10, 78, 0, 254};
    parameters.cardAddress = cardAddress;
    parameters.baudFlag = baudFlag;
    Bytes request{CMD_SET_NET};
    const auto encoded = parameters.Encode();
    request.insert(request.end(), encoded.begin(), encoded.end());
    return request;
}

TEST(CardBehaviourTest, RepliesByCommandAndMode) {
    const Bytes setTime{0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x09, 0x06};
    struct Case {
        const char* name;
        CardMode mode;
        Bytes request;
        bool broadcast;
        std::optional<Bytes> reply;  // nothing: no reply at all
    };
    // The second reply byte is 0x00 for success and 0x01 for a refused or cut-short request. A
    // broadcast handshake is still answered but a broadcast set time is not, and an unknown
    // command gets silence instead of an error.
    const Case cases[] = {
        {"handshake", CardMode::Ok, {0x00}, false, Bytes{0x00, 0x00}},
        {"handshake refused", CardMode::Refuse, {0x00}, false, Bytes{0x00, 0x01}},
        {"handshake by broadcast", CardMode::Ok, {0x00}, true, Bytes{0x00, 0x00}},
        {"set time", CardMode::Ok, setTime, false, Bytes{0x07, 0x00}},
        {"set time refused", CardMode::Refuse, setTime, false, Bytes{0x07, 0x01}},
        {"set time cut short", CardMode::Ok, {0x07, 0x20}, false, Bytes{0x07, 0x01}},
        {"set time by broadcast", CardMode::Ok, setTime, true, std::nullopt},
        {"set network cut short", CardMode::Ok, {0x03, 0x0A}, false, Bytes{0x03, 0x01}},
        {"unknown command", CardMode::Ok, {0x42}, false, std::nullopt},
        {"silent", CardMode::Silent, {0x00}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SimCard card = Card(c.mode);
        const Bytes reply = Answer(card, c.request, c.broadcast);
        // Silence is an empty vector, so the header checks further down, which index the reply,
        // have to be skipped.
        if (!c.reply) {
            EXPECT_TRUE(reply.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(PayloadOf(reply), c.reply) << c.name;
        // From the card's card address to the PC.
        ASSERT_GE(reply.size(), 8u) << c.name;
        // Addresses are stored low byte first: for card 3, reply[6] is 3 and reply[7] is 0. The
        // size assertion above keeps these reads in bounds.
        EXPECT_EQ(reply[4] | reply[5] << 8, kPcAddress) << c.name;
        EXPECT_EQ(reply[6] | reply[7] << 8, 3) << c.name;
    }
}

TEST(CardBehaviourTest, QueryReportsTheCard) {
    SimCard card = Card();
    const auto payload = PayloadOf(Answer(card, {CMD_QUERY}));
    ASSERT_TRUE(payload);
    // Fatal on purpose: the copy below moves everything after the command and status bytes into a
    // fixed array, so a longer payload would overrun it.
    ASSERT_EQ(payload->size(), static_cast<std::size_t>(kQueryReplySize));
    EXPECT_EQ((*payload)[0], CMD_QUERY);
    EXPECT_EQ((*payload)[1], 0x00);
    CardNetInfo info;
    std::copy(payload->begin() + 2, payload->end(), info.bytes.begin());
    EXPECT_EQ(info.TypeCode(), 0x0105);
    EXPECT_EQ(info.IpAddress(), (std::array<std::uint8_t, 4>{10, 78, 0, 7}));
    EXPECT_EQ(info.UdpPort(), 5005);
    EXPECT_EQ(info.Gateway(), (std::array<std::uint8_t, 4>{10, 78, 0, 1}));
    EXPECT_EQ(info.CardAddress(), 3);
    EXPECT_EQ(info.BaudFlag(), 1);
}

TEST(CardBehaviourTest, SetNetworkAnswersFromTheOldAddressThenMovesTheCard) {
    SimCard card = Card();
    // The new settings differ from the starting ones in each field checked below. The reply must
    // still carry source address 3 although the card holds 12 afterwards, so the frame has to use
    // the address from before the change.
    const Bytes reply = Answer(card, SetNetRequest("10.78.1.9", 6000, 12, 0));
    EXPECT_EQ(PayloadOf(reply), (Bytes{0x03, 0x00}));
    EXPECT_EQ(reply[6] | reply[7] << 8, 3);
    EXPECT_EQ(card.ip, inet_addr("10.78.1.9"));
    EXPECT_EQ(card.port, 6000);
    EXPECT_EQ(card.mask, inet_addr("255.255.0.0"));
    EXPECT_EQ(card.gateway, inet_addr("10.78.0.254"));
    EXPECT_EQ(card.cardAddress, 12);
    EXPECT_EQ(card.baudFlag, 0);
}

TEST(CardBehaviourTest, RefusedOrMalformedSetNetworkLeavesTheCard) {
    struct Case {
        const char* name;
        CardMode mode;
        Bytes request;
    };
    // Dropping the last byte leaves the IP address, port and card address intact in the request. A
    // card that applied fields before checking the length would therefore be caught by the
    // comparisons below.
    Bytes cut = SetNetRequest("10.78.1.9", 6000, 12, 0);
    cut.pop_back();
    const Case cases[] = {
        {"refusing card", CardMode::Refuse, SetNetRequest("10.78.1.9", 6000, 12, 0)},
        {"one byte short", CardMode::Ok, cut},
    };
    for (const Case& c : cases) {
        SimCard card = Card(c.mode);
        EXPECT_EQ(PayloadOf(Answer(card, c.request)), (Bytes{0x03, 0x01})) << c.name;
        EXPECT_EQ(card.ip, Card().ip) << c.name;
        EXPECT_EQ(card.port, 5005) << c.name;
        EXPECT_EQ(card.cardAddress, 3) << c.name;
    }
}

TEST(CardBehaviourTest, DropIgnoresTheFirstRequestsThenAnswers) {
    SimCard card = Card(CardMode::Drop);
    // Two requests are swallowed and the third is answered. The counter must stop at 0, not go on
    // below it.
    card.dropCount = 2;
    EXPECT_TRUE(Answer(card, {0x00}).empty());
    EXPECT_TRUE(Answer(card, {0x42}).empty());  // unknown commands count too
    EXPECT_EQ(PayloadOf(Answer(card, {0x00})), (Bytes{0x00, 0x00}));
    EXPECT_EQ(card.dropCount, 0);
}

TEST(CardBehaviourTest, BadCrcCardSpoilsTheChecksumOnly) {
    SimCard bad = Card(CardMode::BadCrc);
    SimCard good = Card();
    // The two cards differ in mode alone, so any difference between the replies comes from the
    // spoiling.
    const Bytes spoiled = Answer(bad, {0x00});
    const Bytes sound = Answer(good, {0x00});
    // Sizes must match before the loop, which uses one index for both replies.
    ASSERT_EQ(spoiled.size(), sound.size());
    EXPECT_FALSE(PayloadOf(spoiled));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        differing += spoiled[i] != sound[i];
    }
    EXPECT_EQ(differing, 1u);
}

}  // namespace
