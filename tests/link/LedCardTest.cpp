/*
 * Tests CLedCard against a fake socket layer that records what is sent and answers from a script.
 * A test sets the answers, opens the card with OpenNet, makes one call or a few, and checks the
 * result, the failure kept and the datagrams sent. Without an open port the calls fail, so OpenNet
 * comes first wherever traffic is expected. Tables of cases mostly build a new fake and card for
 * each case, so that counts start at zero, and a fixed clock makes the time bodies comparable byte
 * for byte.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "link/CardModel.h"
#include "link/LedCard.h"
#include "link/LinkCodes.h"
#include "link/LinkFailure.h"
#include "link/LocalIp.h"
#include "link/PortUDP.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/support/FakeSocketApi.h"

namespace {

using Option = SocketApi::Option;

// A clock that stands still: each request for local time gives the same value, and waiting returns
// at once. It counts the conversions to local time, so a test can tell how often a call read it;
// the counter is mutable because LocalAt is const.
class FixedClock : public Clock {
public:
    explicit FixedClock(std::tm now) : m_now(now) {}
    std::tm LocalAt(TimePoint) const override {
        ++reads;
        return m_now;
    }
    TimePoint Now() const override { return {}; }
    void WaitUntil(TimePoint) const override {}
    long UtcOffset() const override { return 0; }
    mutable std::atomic<int> reads{0};

private:
    std::tm m_now;
};

// Takes calendar values, with months from 1 and the full year, and turns them into tm's counting.
// The weekday is tm's, 0 for Sunday, and has to be given to fit the date, because nothing here
// works it out.
std::tm At(int year, int month, int day, int hour, int minute, int second, int weekday) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}

// The 41-byte answer to the query of a card with that type code and IP address.
Bytes QueryReply(std::uint16_t typeCode, std::uint8_t lastIpByte, std::uint8_t status = 0x00) {
    // Two bytes of head, the command and the status, then a record of 39 bytes that is zero except
    // for the type code and the address. The code goes low byte first: 0x0140 is stored as 40 01.
    Bytes reply(41, 0x00);
    reply[0] = 0x01;
    reply[1] = status;
    reply[2] = static_cast<std::uint8_t>(typeCode & 0xFF);
    reply[3] = static_cast<std::uint8_t>(typeCode >> 8);
    // The address stands at offset 15 of the record, after the two bytes of head, so the answer
    // names 10.78.0.x whatever address the datagram comes from.
    reply[2 + 15] = 10;
    reply[2 + 16] = 78;
    reply[2 + 17] = 0;
    reply[2 + 18] = lastIpByte;
    return reply;
}

class LedCardTest : public ::testing::Test {
protected:
    // Fixes which address counts as this PC's own, so a query that comes back from kPcIp can be
    // recognized. The setting lives outside the fixture, hence the reset after each test.
    void SetUp() override { SetLocalIpOverride(kPcIp); }
    void TearDown() override { SetLocalIpOverride(0); }

    // Plays a card: for each request payload, the reply payloads it answers with.
    void CardAnswers(std::function<std::vector<Bytes>(const Bytes&)> answer) {
        sockets.SetResponder([answer](const FakeSocketApi::Sent& sent) {
            std::vector<FakeSocketApi::Datagram> out;
            for (const Bytes& payload : answer(PayloadOf(sent.bytes))) {
                out.push_back({FrameOf(payload), kCardIp});
            }
            return out;
        });
    }

    // Payloads sent so far.
    std::vector<Bytes> Requests() const {
        // Only the payloads, in the order they were sent, without the framing or the target
        // address.
        std::vector<Bytes> payloads;
        for (const auto& sent : sockets.SentDatagrams()) {
            payloads.push_back(PayloadOf(sent.bytes));
        }
        return payloads;
    }

    // The card is built from the sockets and the clock and uses both, so it is declared last,
    // which also means it is destroyed first.
    FakeSocketApi sockets;
    FixedClock clock{At(2024, 5, 17, 13, 45, 9, 5)};
    CLedCard card{PortFactory(sockets), clock};
};

// Each way a handshake fails keeps its own reason.
TEST_F(LedCardTest, HandshakeReplies) {
    struct Case {
        const char* name;
        std::vector<Bytes> replies;
        bool corrupt;  // each reply's CRC fails
        bool opened;
        std::size_t handshakesSent;
        LinkFailure failure;
    };
    // An answer with a valid checksum ends the handshake at once, even when it refuses or belongs
    // to another command, so one request is sent. Silence and a bad checksum are tried again, up
    // to three requests in all.
    const Case cases[] = {
        {"accepted", {{0x00, 0x00}}, false, true, 1, LinkFailure::None},
        {"refused", {{0x00, 0x01}}, false, false, 1, LinkFailure::Refused},
        {"other command", {{0x07, 0x00}}, false, false, 1, LinkFailure::WrongAnswer},
        {"one byte", {{0x00}}, false, false, 1, LinkFailure::WrongAnswer},
        {"silent", {}, false, false, 3, LinkFailure::NoReply},
        {"bad CRC", {{0x00, 0x00}}, true, false, 3, LinkFailure::BadCrc},
    };
    for (const Case& c : cases) {
        FakeSocketApi fake;
        fake.SetResponder([&c](const FakeSocketApi::Sent&) {
            std::vector<FakeSocketApi::Datagram> out;
            for (const Bytes& payload : c.replies) {
                Bytes frame = FrameOf(payload);
                if (c.corrupt) {
                    // Flips one bit of the payload after the checksum was computed, so the two no
                    // longer agree.
                    frame[kPayloadOffset] ^= 0x40;
                }
                out.push_back({frame, kCardIp});
            }
            return out;
        });
        CLedCard led(PortFactory(fake), clock);
        EXPECT_EQ(led.OpenNet("10.77.0.2", kCardUdpPort, true, true), c.opened) << c.name;
        EXPECT_EQ(led.LastFailure(), c.failure) << c.name;
        const auto sent = fake.SentDatagrams();
        EXPECT_EQ(sent.size(), c.handshakesSent) << c.name;
        for (const auto& s : sent) {
            // A retry repeats the same one-byte handshake to the same address.
            EXPECT_EQ(PayloadOf(s.bytes), Bytes{0x00}) << c.name;
            EXPECT_EQ(s.address, kCardIp) << c.name;
        }
    }
}

TEST_F(LedCardTest, SocketFailuresAreNotTheCards) {
    // The socket can't be opened at all; further down it opens but each send fails. Both give
    // SocketError, which keeps trouble on this PC apart from NoReply, a card's silence.
    sockets.FailOpen(true);
    EXPECT_FALSE(card.OpenNet("10.77.0.2", kCardUdpPort, true, true));
    EXPECT_EQ(card.LastFailure(), LinkFailure::SocketError);
    sockets.FailOpen(false);
    sockets.FailSends(-1);
    // The second OpenNet follows a failed one without a Close in between.
    EXPECT_FALSE(card.OpenNet("10.77.0.2", kCardUdpPort, true, true));
    EXPECT_EQ(card.LastFailure(), LinkFailure::SocketError);
}

TEST_F(LedCardTest, OpenNetWithoutHandshakeSendsNothing) {
    // A null address stands for the broadcast address, as the tests of SendTime show. With no
    // handshake asked for, success says nothing about whether a card is there.
    EXPECT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    EXPECT_TRUE(sockets.SentDatagrams().empty());
    card.Close();
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

TEST_F(LedCardTest, FailedOpenKeepsThePortUntilClose) {
    // The bind fails after the socket was created, so one socket is still open although OpenNet
    // returned false. Whoever gets false must still call Close to release it.
    sockets.FailBind(true);
    EXPECT_FALSE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    EXPECT_EQ(sockets.OpenSocketCount(), 1);
    card.Close();
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

TEST_F(LedCardTest, TransactCodes) {
    const std::uint8_t request = 0x00;
    std::uint8_t reply[2] = {};
    // Each call has its own code for the step at which it ended. This one ends first, as no port
    // has been opened.
    EXPECT_EQ(card.Transact(&request, 1, reply, 2), kTransactNoPort);
    ASSERT_TRUE(card.OpenNet("10.77.0.2", kCardUdpPort, false, false));
    EXPECT_EQ(card.Transact(nullptr, 1, reply, 2), kTransactNoRequest);
    EXPECT_EQ(card.Transact(&request, 1, reply, 2), kReadNoDatagram);
    // All three datagrams belong to the call that met silence, one for each attempt. The null
    // request was turned down before anything was sent.
    EXPECT_EQ(sockets.SentDatagrams().size(), 3u);

    sockets.FailSends(-1);
    EXPECT_EQ(card.Transact(&request, 1, reply, 2), kTransactSendFailed);
    // Sending works again, so the next code can only come from the number of attempts.
    sockets.FailSends(0);

    // With no attempts allowed nothing is tried, and that has a code of its own instead of looking
    // like silence.
    card.m_attempts = 0;
    EXPECT_EQ(card.Transact(&request, 1, reply, 2), kTransactNoAttempt);
}

TEST_F(LedCardTest, TransactRetriesOnABadReplyAndReturnsTheLastCode) {
    // Counts the requests and picks the answer: while the count is below 2 the checksum is broken.
    // Starting from 0, the first answer is bad and the second good.
    int calls = 0;
    sockets.SetResponder([&calls](const FakeSocketApi::Sent&) {
        Bytes bad = FrameOf({0x00, 0x00});
        bad[kPayloadOffset] ^= 0x40;
        const Bytes good = FrameOf({0x00, 0x00});
        return std::vector<FakeSocketApi::Datagram>{{++calls < 2 ? bad : good, kCardIp}};
    });
    ASSERT_TRUE(card.OpenNet("10.77.0.2", kCardUdpPort, false, false));
    const std::uint8_t request = 0x00;
    std::uint8_t reply[2] = {};
    // On success the result is the length of the reply, two bytes here.
    EXPECT_EQ(card.Transact(&request, 1, reply, 2), 2);
    EXPECT_EQ(calls, 2);

    // From -100 the count stays below 2 through all the attempts. It ends at -97, which shows
    // three requests, and the code returned is that of the last bad reply.
    calls = -100;  // bad replies only
    EXPECT_EQ(card.Transact(&request, 1, reply, 2), kReadBadCrc);
    EXPECT_EQ(calls, -97);
}

TEST_F(LedCardTest, SendTimeBodies) {
    struct Case {
        const char* name;
        std::tm now;
        Bytes body;
    };
    // The digits of date and time are stored as hex, the year in two bytes, so 1999 becomes 19 99.
    // The weekday runs from 1 for Sunday to 7 for Saturday, one more than tm_wday; Sunday and
    // Saturday are here as the two ends of that range.
    const Case cases[] = {
        {"Friday",
         At(2024, 5, 17, 13, 45, 9, 5),
         {0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x09, 0x06}},
        {"Sunday",
         At(2024, 5, 19, 0, 0, 0, 0),
         {0x07, 0x20, 0x24, 0x05, 0x19, 0x00, 0x00, 0x00, 0x01}},
        {"Saturday",
         At(2024, 5, 18, 23, 59, 59, 6),
         {0x07, 0x20, 0x24, 0x05, 0x18, 0x23, 0x59, 0x59, 0x07}},
        {"end of 1999",
         At(1999, 12, 31, 23, 59, 59, 5),
         {0x07, 0x19, 0x99, 0x12, 0x31, 0x23, 0x59, 0x59, 0x06}},
    };
    for (const Case& c : cases) {
        FakeSocketApi fake;
        FixedClock fixed(c.now);
        CLedCard led(PortFactory(fake), fixed);
        ASSERT_TRUE(led.OpenNet(nullptr, kCardUdpPort, false, true));
        EXPECT_TRUE(led.SendTime()) << c.name;
        const auto sent = fake.SentDatagrams();
        // The fake answers nothing, yet SendTime succeeds after one datagram: it does not wait for
        // a reply.
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(PayloadOf(sent[0].bytes), c.body) << c.name;
        EXPECT_EQ(sent[0].address, 0xFFFFFFFFu) << c.name;
        // One reading for the whole body. Reading the clock again for a later field could mix two
        // different seconds.
        EXPECT_EQ(fixed.reads, 1) << c.name;
    }
}

TEST_F(LedCardTest, SendTimeRetriesOnlyFailedSends) {
    // The fixture's card has not been opened yet.
    EXPECT_FALSE(card.SendTime()) << "no port";

    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    // The first two sends fail and the third, the last one allowed, gets through. Failed sends are
    // not recorded, so one datagram is counted.
    sockets.FailSends(2);
    EXPECT_TRUE(card.SendTime());
    EXPECT_EQ(sockets.SentDatagrams().size(), 1u);

    // Three failures use up the three attempts, so the call gives false and adds nothing to the
    // record.
    sockets.FailSends(3);
    EXPECT_FALSE(card.SendTime());
    sockets.FailSends(0);
    EXPECT_TRUE(card.SendTime()) << "exactly three attempts were used up";
    EXPECT_EQ(sockets.SentDatagrams().size(), 2u);
}

TEST_F(LedCardTest, FindCardsListsAnswersInOrderOfArrival) {
    // Our own query comes back first and must be passed over.
    sockets.SetResponder([](const FakeSocketApi::Sent& sent) {
        return std::vector<FakeSocketApi::Datagram>{
            {sent.bytes, kPcIp},
            {FrameOf(QueryReply(0x0005, 3)), FakeAddress(10, 78, 0, 3)},
            {FrameOf(QueryReply(0x0140, 1)), FakeAddress(10, 78, 0, 1)},
            {FrameOf(QueryReply(0x0005, 3)), FakeAddress(10, 78, 0, 3)},
        };
    });
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    std::vector<CardNetInfo> found;
    EXPECT_TRUE(card.FindCards(found));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].IpAddress()[3], 3);
    EXPECT_EQ(found[1].IpAddress()[3], 1);
    EXPECT_EQ(found[1].TypeCode(), 0x0140);
    EXPECT_EQ(found[2].IpAddress()[3], 3);
    // One broadcast query serves the whole search, however many cards answer.
    EXPECT_EQ(Requests(), std::vector<Bytes>{{0x01}});
    EXPECT_EQ(sockets.SentDatagrams()[0].address, 0xFFFFFFFFu);
}

// A host that never stops answering cannot hold a search open: it ends at a number
// of answers or after a total time, keeps what it found and says which limit ended it.
TEST_F(LedCardTest, FindCardsStopsAtItsLimits) {
    // More answers than the first case allows, and fewer than the default limit of 65536.
    constexpr int kFlood = 3000;
    sockets.SetResponder([](const FakeSocketApi::Sent&) {
        return std::vector<FakeSocketApi::Datagram>(kFlood,
                                                    {FrameOf(QueryReply(0x0005, 1)), kCardIp});
    });
    struct Case {
        const char* name;
        FindLimits limits;
        std::size_t found;  // 0: some, fewer than the flood
        FindEnd end;
    };
    // 2500 of the 3000 answers are taken when the number is limited. With no time at all one
    // answer is still kept, so the time limit takes effect after an answer has been read. With
    // both limits out of reach all 3000 are read and silence ends the search.
    const Case cases[] = {
        {"answers", {std::chrono::milliseconds(60000), 2500}, 2500, FindEnd::AnswerLimit},
        {"time", {std::chrono::milliseconds(0), 65536}, 1, FindEnd::TimeLimit},
        {"neither", {std::chrono::milliseconds(60000), 65536}, kFlood, FindEnd::Silence},
    };
    for (const Case& c : cases) {
        // Each case opens the port anew, as the first leaves 500 answers unread. The result is
        // true whichever limit ended the search; only end tells them apart.
        ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true)) << c.name;
        std::vector<CardNetInfo> found;
        FindEnd end = FindEnd::Silence;
        EXPECT_TRUE(card.FindCards(found, c.limits, &end)) << c.name;
        EXPECT_EQ(found.size(), c.found) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
    // The limits that hold for a caller who passes none.
    EXPECT_EQ(FindLimits{}.time, std::chrono::seconds(10));
    EXPECT_EQ(FindLimits{}.answers, 65536u);
}

TEST_F(LedCardTest, FindCardsWithNoCardSucceedsEmpty) {
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    std::vector<CardNetInfo> found;
    // Silence is a result here and not a failure: the call gives true with an empty list, and the
    // query is not repeated, unlike a request made through Transact.
    EXPECT_TRUE(card.FindCards(found));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(sockets.SentDatagrams().size(), 1u);
}

TEST_F(LedCardTest, FindCardsStopsAtARefusalAndKeepsTheRecords) {
    sockets.SetResponder([](const FakeSocketApi::Sent&) {
        // The third answer has status 05. It ends the search, so the fourth is not read although
        // its card accepted the query.
        return std::vector<FakeSocketApi::Datagram>{
            {FrameOf(QueryReply(0x0005, 1)), kCardIp},
            {FrameOf(QueryReply(0x0005, 2)), kCardIp},
            {FrameOf(QueryReply(0x0005, 3, 0x05)), FakeAddress(10, 77, 0, 3)},
            {FrameOf(QueryReply(0x0005, 4)), kCardIp},
        };
    });
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    std::vector<CardNetInfo> found;
    FindEnd end = FindEnd::Silence;
    std::uint32_t sender = 0;
    // False, but the two records read before the refusal stay in found, and sender names the
    // address the refusal came from. A caller must not take false to mean an empty list.
    EXPECT_FALSE(card.FindCards(found, FindLimits{}, &end, &sender));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].IpAddress()[3], 2);
    EXPECT_EQ(end, FindEnd::BadAnswer);
    EXPECT_EQ(sender, FakeAddress(10, 77, 0, 3));
}

TEST_F(LedCardTest, FindCardsEndsAtAForeignDatagram) {
    sockets.SetResponder([](const FakeSocketApi::Sent&) {
        // The second datagram is no frame at all. It ends the search as silence would: the result
        // stays true, and the answer behind it is not read.
        return std::vector<FakeSocketApi::Datagram>{
            {FrameOf(QueryReply(0x0005, 1)), kCardIp},
            {Bytes{'h', 'e', 'l', 'l', 'o'}, kCardIp},
            {FrameOf(QueryReply(0x0005, 2)), kCardIp},
        };
    });
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    std::vector<CardNetInfo> found;
    EXPECT_TRUE(card.FindCards(found));
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(LedCardTest, FindCardsFillsAShortAnswerWithZeros) {
    Bytes full = QueryReply(0x0005, 9);
    // Fills the record of the first answer with 0x77 and leaves the head 01 00 alone. If bytes of
    // one answer lingered into the next, they would show up in the second record.
    for (std::size_t i = 2; i < full.size(); ++i) {
        full[i] = 0x77;
    }
    sockets.SetResponder([full](const FakeSocketApi::Sent&) {
        return std::vector<FakeSocketApi::Datagram>{
            {FrameOf(full), kCardIp},
            {FrameOf({0x01, 0x00, 0x05, 0x00}), kCardIp},
            {FrameOf({0x01}), kCardIp},
        };
    });
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    std::vector<CardNetInfo> found;
    // The short answers are treated differently: four bytes are enough for a record, while one
    // byte lacks the status and ends the search with false.
    EXPECT_FALSE(card.FindCards(found)) << "a one-byte answer does not begin with 01 00";
    ASSERT_EQ(found.size(), 2u);
    CardNetInfo expected;
    // The short answer carried only the type code 05 00, so the rest of its record has to be zero.
    expected.bytes[0] = 0x05;
    EXPECT_EQ(found[1].bytes, expected.bytes);
}

TEST_F(LedCardTest, FindCardsNeedsAnOpenPort) {
    std::vector<CardNetInfo> found;
    // Tried on a card never opened and again after a failed open and a Close; neither sends
    // anything.
    EXPECT_FALSE(card.FindCards(found));
    sockets.FailBind(true);
    EXPECT_FALSE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    sockets.FailBind(false);
    card.Close();
    EXPECT_FALSE(card.FindCards(found));
    EXPECT_TRUE(sockets.SentDatagrams().empty());
}

TEST_F(LedCardTest, FindCardsSendFailureGivesFalse) {
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    // A query that can't be sent gives false, so it can be told from a search that no card
    // answered.
    sockets.FailSends(-1);
    std::vector<CardNetInfo> found;
    EXPECT_FALSE(card.FindCards(found));
}

// Discovery widens the receive buffer before it asks, so that the answers of
// thousands of cards fit; every other socket keeps 2048 bytes.
TEST_F(LedCardTest, DiscoverySocketHoldsTheAnswersOfThousandsOfCards) {
    // 2,048,000 bytes, room for 2000 datagrams of 1024 bytes.
    const int kBurst = 2000 * 1024;
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    std::vector<CardNetInfo> found;
    ASSERT_TRUE(card.FindCards(found));
    // A copy of the newest socket's state as it is now. It has to be fetched again after each
    // OpenNet, because the options belong to that one socket.
    auto s = sockets.Sockets().back();
    EXPECT_GE(s.options.at(Option::ReceiveBufferForce), kBurst);

    // Without the right to force it, the plain option is asked for the same size.
    sockets.FailOption(Option::ReceiveBufferForce, true);
    // Opens a new socket, since the one before already has its large buffer.
    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    ASSERT_TRUE(card.FindCards(found));
    s = sockets.Sockets().back();
    EXPECT_GE(s.options.at(Option::ReceiveBuffer), kBurst);

    ASSERT_TRUE(card.OpenNet(nullptr, kCardUdpPort, false, true));
    EXPECT_TRUE(card.SendTime());
    s = sockets.Sockets().back();
    // This port only sent the time, so its buffer was not widened. The comparison is exact here,
    // while the wide buffer only has a lower bound.
    EXPECT_EQ(s.options.at(Option::ReceiveBuffer), 2048);
}

TEST_F(LedCardTest, SetNetParam) {
    NetParam parameters;
    parameters.ipAddress = {10, 78, 0, 9};
    parameters.udpPort = 5005;
    parameters.subnetMask = {255, 255, 0, 0};
    parameters.gateway = {10, 78, 0, 254};
    parameters.cardAddress = 1;
    parameters.baudFlag = 1;
    // The exact payload to expect, the command byte followed by the encoded parameters, to compare
    // with what the card is sent.
    Bytes setNet{CMD_SET_NET};
    for (std::uint8_t b : parameters.Encode()) {
        setNet.push_back(b);
    }

    struct Case {
        const char* name;
        int expectedFamily;
        Bytes queryReply;  // empty: silent
        Bytes setReply;
        bool result;
        bool setSent;
        LinkFailure failure;
    };
    // SetNetParam first queries the card and sends the new parameters only if the card's family is
    // the one expected. Type code 0x0005 belongs to family 21, so expecting 31 ends in WrongAnswer
    // with nothing set. 0x00C0 has no family, which matches only where none is expected. The
    // answer may stop right after the type code, but one without it is not accepted.
    const Case cases[] = {
        {"accepted", 21, QueryReply(0x0005, 2), {0x03, 0x00}, true, true, LinkFailure::None},
        {"other family",
         31,
         QueryReply(0x0005, 2),
         {0x03, 0x00},
         false,
         false,
         LinkFailure::WrongAnswer},
        {"set refused", 21, QueryReply(0x0005, 2), {0x03, 0x01}, false, true, LinkFailure::Refused},
        {"query refused",
         21,
         QueryReply(0x0005, 2, 0x05),
         {0x03, 0x00},
         false,
         false,
         LinkFailure::Refused},
        {"silent", 21, {}, {}, false, false, LinkFailure::NoReply},
        {"no family on both sides",
         kNoFamily,
         QueryReply(0x00C0, 2),
         {0x03, 0x00},
         true,
         true,
         LinkFailure::None},
        {"no family expected",
         kNoFamily,
         QueryReply(0x0005, 2),
         {0x03, 0x00},
         false,
         false,
         LinkFailure::WrongAnswer},
        {"card of no family",
         21,
         QueryReply(0x00C0, 2),
         {0x03, 0x00},
         false,
         false,
         LinkFailure::WrongAnswer},
        {"reply without type code",
         21,
         {0x01, 0x00},
         {0x03, 0x00},
         false,
         false,
         LinkFailure::WrongAnswer},
        {"reply with type code only",
         21,
         {0x01, 0x00, 0x05, 0x00},
         {0x03, 0x00},
         true,
         true,
         LinkFailure::None},
    };
    for (const Case& c : cases) {
        FakeSocketApi fake;
        fake.SetResponder([&c](const FakeSocketApi::Sent& sent) {
            const Bytes request = PayloadOf(sent.bytes);
            std::vector<FakeSocketApi::Datagram> out;
            // The handshake always succeeds, so each case is decided by the query or the set
            // command. An empty reply in the table means that the card stays silent.
            if (request == Bytes{0x00}) {
                out.push_back({FrameOf({0x00, 0x00}), kCardIp});
            } else if (request == Bytes{0x01} && !c.queryReply.empty()) {
                out.push_back({FrameOf(c.queryReply), kCardIp});
            } else if (!request.empty() && request[0] == 0x03 && !c.setReply.empty()) {
                out.push_back({FrameOf(c.setReply), kCardIp});
            }
            return out;
        });
        CLedCard led(PortFactory(fake), clock);
        // The family has to be set before SetNetParam, which compares the card's type with it.
        led.m_expectedFamily = c.expectedFamily;
        ASSERT_TRUE(led.OpenNet("10.77.0.2", kCardUdpPort, true, true)) << c.name;
        EXPECT_EQ(led.SetNetParam(parameters), c.result) << c.name;
        EXPECT_EQ(led.LastFailure(), c.failure) << c.name;
        bool setSent = false;
        for (const auto& sent : fake.SentDatagrams()) {
            const Bytes request = PayloadOf(sent.bytes);
            // Looks through everything sent, because a set command that goes out in spite of a
            // failed check would change the wrong card even though the call returns false.
            if (request[0] == CMD_SET_NET) {
                setSent = true;
                EXPECT_EQ(request, setNet) << c.name;
                EXPECT_EQ(sent.address, kCardIp) << c.name;
            }
        }
        EXPECT_EQ(setSent, c.setSent) << c.name;
    }
}

// The card may answer the set command from the address it was given, or from the one
// it had; any other sender's answer is not the card's.
TEST_F(LedCardTest, SetNetParamTakesTheAnswerFromTheOldOrTheNewAddress) {
    NetParam parameters;
    parameters.ipAddress = {10, 78, 0, 9};
    // Differs from the port in use, so that old and new address can each be tried with its own
    // port.
    parameters.udpPort = 6000;
    parameters.subnetMask = {255, 255, 0, 0};
    parameters.gateway = {10, 78, 0, 254};
    const std::uint32_t newIp = FakeAddress(10, 78, 0, 9);
    // Address and port have to belong together: the new address counts only with the new port
    // 6000, and with the old port it is a stranger like any other host.
    const struct {
        const char* name;
        std::uint32_t from;
        std::uint16_t fromPort;
        bool result;
    } cases[] = {
        {"old address", kCardIp, kCardUdpPort, true},
        {"new address and port", newIp, 6000, true},
        {"new address, old port", newIp, kCardUdpPort, false},
        {"another host", FakeAddress(10, 77, 0, 3), kCardUdpPort, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSocketApi fake;
        fake.SetResponder([&c](const FakeSocketApi::Sent& sent) {
            const Bytes request = PayloadOf(sent.bytes);
            std::vector<FakeSocketApi::Datagram> out;
            if (request == Bytes{0x00}) {
                out.push_back({FrameOf({0x00, 0x00}), kCardIp});
            } else if (request == Bytes{0x01}) {
                out.push_back({FrameOf(QueryReply(0x0005, 2)), kCardIp});
            } else if (request[0] == CMD_SET_NET) {
                // The answer itself is the same good one in each case; only its sender changes.
                out.push_back({FrameOf({0x03, 0x00}), c.from, c.fromPort});
            }
            return out;
        });
        CLedCard led(PortFactory(fake), clock);
        // Fits the type code 0x0005 in the query's answer, so the set command is sent in each case
        // and the result depends on the sender alone.
        led.m_expectedFamily = 21;
        ASSERT_TRUE(led.OpenNet("10.77.0.2", kCardUdpPort, true, true));
        EXPECT_EQ(led.SetNetParam(parameters), c.result);
        // An answer from the wrong sender is passed over and not taken as a wrong answer, so the
        // call ends as if the card had been silent.
        EXPECT_EQ(led.LastFailure(), c.result ? LinkFailure::None : LinkFailure::NoReply);
    }
}

}  // namespace
