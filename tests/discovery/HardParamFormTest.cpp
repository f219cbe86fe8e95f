/*
 * Drives the network parameter form against a fake socket layer, through a CLedCard that builds
 * real frames. PlayCard installs a responder that answers a sent frame from the address it went
 * to, and SentPayloads strips the framing so that tests can compare bare commands. Set checks the
 * fields first, then sends handshake, query and set command in that order; a failure at one step
 * ends it with that step's outcome.
 */
#include <gtest/gtest.h>

#include "discovery/HardParamForm.h"
#include "link/LedCard.h"
#include "link/LinkFailure.h"
#include "tests/support/FakeSocketApi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Frame(const Bytes& payload) {
    FrameBuffer buffer{};
    const int length = BuildFrame(buffer, payload.data(), static_cast<int>(payload.size()),
                                  kUdpCardAddress, kPcAddress);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

// Drops the header and the last three bytes, so the frame must have at least kPayloadOffset + 3
// bytes.
Bytes PayloadOf(const Bytes& frame) {
    return Bytes(frame.begin() + kPayloadOffset, frame.end() - 3);
}

// Plays a card of the given type code that accepts every command.
class HardParamFormTest : public ::testing::Test {
protected:
    void PlayCard(std::uint16_t typeCode) {
        sockets.SetResponder([typeCode](const FakeSocketApi::Sent& sent) {
            const Bytes request = PayloadOf(sent.bytes);
            Bytes reply = {request[0], 0x00};
            // A query reply carries the type code low byte first, after the echoed command and the
            // zero that accepts it; resize leaves the rest zero.
            if (request[0] == CMD_QUERY) {
                reply.resize(kQueryReplySize);
                reply[2] = static_cast<std::uint8_t>(typeCode);
                reply[3] = static_cast<std::uint8_t>(typeCode >> 8);
            }
            return std::vector<FakeSocketApi::Datagram>{{Frame(reply), sent.address}};
        });
    }

    std::vector<Bytes> SentPayloads() const {
        std::vector<Bytes> payloads;
        for (const auto& sent : sockets.SentDatagrams()) {
            payloads.push_back(PayloadOf(sent.bytes));
        }
        return payloads;
    }

    FakeSocketApi sockets;
    CLedCard card{PortFactory(sockets)};
};

TEST_F(HardParamFormTest, DefaultsFromTheCurrentAddress) {
    const HardParamForm form(5, "10.0.0.5");
    EXPECT_EQ(form.newIp, "10.0.0.5");
    EXPECT_EQ(form.subnetMask, "255.255.255.0");
    EXPECT_EQ(form.gateway, "10.0.0.1");
    EXPECT_EQ(form.port, 5005);
    // The gateway keeps the text before the last dot and adds ".1". With no dot, nothing is kept.
    EXPECT_EQ(HardParamForm(5, "card").gateway, ".1");
}

struct CheckCase {
    const char* newIp;
    const char* mask;
    const char* gateway;
    SetNetOutcome outcome;
};

// The first failing check wins, and nothing is sent for any of them.
TEST_F(HardParamFormTest, ChecksInOrderBeforeSending) {
    const CheckCase cases[] = {
        {"", "255.255.255.0", "10.0.0.1", SetNetOutcome::BadIp},
        {"10.0.0.256", "x", ".1", SetNetOutcome::BadIp},
        {"10.0.0.6", "255.255.255.256", ".1", SetNetOutcome::BadMask},
        {"10.0.0.6", "255.255.0.255", ".1", SetNetOutcome::BadGateway},
    };
    for (const CheckCase& c : cases) {
        HardParamForm form(5, "10.0.0.5");
        form.newIp = c.newIp;
        form.subnetMask = c.mask;
        form.gateway = c.gateway;
        EXPECT_EQ(form.Set(card), c.outcome) << c.newIp << " " << c.mask << " " << c.gateway;
    }
    EXPECT_TRUE(sockets.SentDatagrams().empty());
}

TEST_F(HardParamFormTest, SendsThePartValuesWithCardAddressAndBaudFlagOne) {
    PlayCard(0x0005);
    HardParamForm form(0x10005, "10.0.0.5");  // only the low 16 bits count
    form.newIp = "192.168.010.001";
    EXPECT_EQ(form.Set(card), SetNetOutcome::Set);

    const std::vector<Bytes> payloads = SentPayloads();
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(payloads[0], Bytes{CMD_HANDSHAKE});
    EXPECT_EQ(payloads[1], Bytes{CMD_QUERY});
    // Command 3, the address, port 5005 low byte first, mask, gateway, card address 1, a zero,
    // baud flag 1. The parts "010" and "001" are read as decimal 10 and 1.
    EXPECT_EQ(payloads[2], (Bytes{0x03, 192, 168, 10, 1, 0x8D, 0x13, 255, 255, 255, 0, 10, 0, 0, 1,
                                  0x01, 0x00, 0x01}));
    for (const auto& sent : sockets.SentDatagrams()) {
        EXPECT_EQ(sent.address, FakeAddress(10, 0, 0, 5));
        EXPECT_EQ(sent.port, 5005);
    }
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

TEST_F(HardParamFormTest, OtherFamilyIsNotSet) {
    // The card reports another model family than the form's 0x0005, so Set stops after the query
    // and the set command never goes out.
    PlayCard(0x0140);
    EXPECT_EQ(HardParamForm(0x0005, "10.0.0.5").Set(card), SetNetOutcome::NotSet);
    EXPECT_EQ(card.LastFailure(), LinkFailure::WrongAnswer);
    const std::vector<Bytes> payloads = SentPayloads();
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[1], Bytes{CMD_QUERY});
}

TEST_F(HardParamFormTest, NoAnswerIsConnectionFailure) {
    EXPECT_EQ(HardParamForm(5, "10.0.0.5").Set(card), SetNetOutcome::NoConnection);
    EXPECT_EQ(card.LastFailure(), LinkFailure::NoReply);
    // With no responder installed the handshake is tried three times and the query is never
    // reached.
    EXPECT_EQ(SentPayloads(), std::vector<Bytes>(3, Bytes{CMD_HANDSHAKE}));
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

}  // namespace
