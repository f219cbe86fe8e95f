/*
 * Sends UDP datagrams to simulated cards and compares two views of the same exchange: the replies
 * that reach the socket and the requests the simulator wrote to its log. The cards are started
 * first, then a Probe sends and drains the replies, and last the test waits until the log holds
 * the expected number of requests. Draining ends with 300 ms of silence, so it also keeps one
 * exchange apart from the next. The test of bad options runs the simulator directly and needs no
 * cards.
 */
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>

#include "link/Frame.h"
#include "tests/integration/LanTest.h"

namespace {

class SimulatorTest : public LanTest {};

// A socket of the PC side, bound to 10.77.0.1, that may broadcast.
class Probe {
public:
    // The local port stays 0, so the kernel picks a free one; the cards' replies come back to that
    // port.
    Probe() {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        // Without this option Linux refuses a send to 255.255.255.255.
        setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // The second field is in microseconds: a receive that gets nothing for 300 ms returns -1,
        // which ends the loop in Replies.
        timeval wait{0, 300000};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = inet_addr("10.77.0.1");
        bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~Probe() { close(m_socket); }

    // Sends the bytes without framing them, so a test can send cut or corrupted frames; an empty
    // vector goes out as a datagram without data.
    void SendRaw(const std::vector<std::uint8_t>& bytes, const char* to, std::uint16_t port) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = inet_addr(to);
        sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target);
    }

    // BuildFrame returns the length of the frame, which is shorter than the buffer for a short
    // payload; just those bytes are sent.
    void Send(const std::vector<std::uint8_t>& payload, const char* to, std::uint16_t port = 5005) {
        FrameBuffer frame;
        const int length = BuildFrame(frame, payload.data(), static_cast<int>(payload.size()),
                                      kPcAddress, kUdpCardAddress);
        SendRaw({frame.begin(), frame.begin() + length}, to, port);
    }

    // The replies until 300 ms pass without one: sender and payload.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Replies() {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> replies;
        while (true) {
            // A new zeroed buffer on each pass keeps bytes of an earlier, longer reply from
            // completing a short one.
            FrameBuffer frame{};
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const long got = recvfrom(m_socket, frame.data(), frame.size(), 0,
                                      reinterpret_cast<sockaddr*>(&from), &size);
            if (got <= 0) {
                return replies;
            }
            // A reply that is no valid frame is still listed, with an empty payload, so a test
            // that counts replies notices it.
            const int length = CheckFrame(frame, kMaxPayload);
            std::vector<std::uint8_t> payload;
            if (length > 0) {
                payload.assign(frame.begin() + kPayloadOffset,
                               frame.begin() + kPayloadOffset + length);
            }
            replies.emplace_back(inet_ntoa(from.sin_addr), payload);
        }
    }

private:
    int m_socket = -1;
};

using Payload = std::vector<std::uint8_t>;

TEST_F(SimulatorTest, MalformedCardOptionsExit2WithOneLine) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {"--card"},
                                               {"--card", "10.78.0.300"},
                                               {"--card", "10.78.0.1,type=0x10000"},
                                               {"--card", "10.78.0.1,type="},
                                               {"--card", "10.78.0.1,port=0"},
                                               {"--card", "10.78.0.1,mode=loud"},
                                               {"--card", "10.78.0.1,mode=drop:x"},
                                               {"--card", "10.78.0.1,color=red"},
                                               {"--card", "10.78.0.1,mask"},
                                               {"--range", "10.78.0.1", "0"},
                                               {"--range", "10.78.0.1", "3x"},
                                               {"--range", "255.255.255.250", "10"},
                                               {"--card", "10.78.0.1", "--range", "10.78.0.0", "2"},
                                               {"--card", "10.78.0.1", "--duration", "-1"},
                                               {"--card", "10.78.0.1", "--verbose"}}) {
        std::vector<std::string> command = {SimProgram()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const CommandResult result = RunCommand(command, std::chrono::seconds(10));
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(arguments);
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    }
}

TEST_F(SimulatorTest, SetTimeIsAnsweredByUnicastOnlyAndLoggedDecoded) {
    ASSERT_TRUE(StartCards({"--range", "10.78.0.1", "2", "--card", "10.78.1.1,port=5006"}));
    // Command 07, then 2024-05-17 13:45:09 with two decimal digits to a byte, then the weekday,
    // where 1 is Sunday and so 6 is Friday.
    const Payload setTime = {0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x09, 0x06};
    Probe probe;

    // Both cards on port 5005 take the broadcast without replying; the log checks below show that
    // they received it.
    probe.Send(setTime, "255.255.255.255");
    EXPECT_TRUE(probe.Replies().empty());
    probe.Send(setTime, "10.78.0.2");
    const auto replies = probe.Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, "10.78.0.2");
    EXPECT_EQ(replies[0].second, (Payload{0x07, 0x00}));

    // The card on another port did not hear the broadcast to 5005.
    const std::vector<SimRequest> requests = sim.WaitForRequests(3, std::chrono::seconds(1));
    // Two entries come from the broadcast, one for each card of the range, and the third from the
    // unicast to 10.78.0.2.
    ASSERT_EQ(requests.size(), 3u);
    std::tm decoded{};
    // The year counts from 1900 and the month from 0, so 124 and 4 mean May 2024. The negative
    // tm_isdst below lets mktime find out whether summer time applies.
    decoded.tm_year = 124;
    decoded.tm_mon = 4;
    decoded.tm_mday = 17;
    decoded.tm_hour = 13;
    decoded.tm_min = 45;
    decoded.tm_sec = 9;
    decoded.tm_isdst = -1;
    const double decodedSeconds = static_cast<double>(std::mktime(&decoded));
    EXPECT_EQ(requests[0].card, "10.78.0.1");
    EXPECT_EQ(requests[1].card, "10.78.0.2");
    EXPECT_TRUE(requests[0].broadcast && requests[1].broadcast);
    EXPECT_FALSE(requests[2].broadcast);
    for (const SimRequest& request : requests) {
        EXPECT_EQ(request.command, 7);
        EXPECT_EQ(request.payload, "072024051713450906");
        EXPECT_EQ(request.setTime, "2024-05-17 13:45:09");
        EXPECT_EQ(request.weekday, 6);
        ASSERT_TRUE(request.errorMs);
        // The log's error is recomputed from its own arrival time, so the test doesn't depend on
        // when it runs.
        EXPECT_NEAR(*request.errorMs, (decodedSeconds - request.time) * 1000, 0.01);
    }
}

TEST_F(SimulatorTest, BroadcastQueryIsAnsweredByEveryCardOnThePortInOrder) {
    ASSERT_TRUE(StartCards(
        {"--card", "10.78.0.7", "--card", "10.78.0.3,port=5006", "--card", "10.78.0.5"}));
    Probe probe;
    probe.Send({0x01}, "255.255.255.255");
    const auto replies = probe.Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].first, "10.78.0.7");
    EXPECT_EQ(replies[1].first, "10.78.0.5");
    ASSERT_EQ(replies[0].second.size(), 41u);
    EXPECT_EQ(replies[0].second[0], 0x01);
    EXPECT_EQ(replies[0].second[1], 0x00);

    probe.Send({0x01}, "255.255.255.255", 5006);
    const auto other = probe.Replies();
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].first, "10.78.0.3");
}

// Nothing a sender puts in a datagram stops the cards from answering the next request.
TEST_F(SimulatorTest, GarbageIsLoggedAndIgnored) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.1"}));
    Probe probe;
    FrameBuffer frame;
    const std::uint8_t handshake = 0x00;
    const int length = BuildFrame(frame, &handshake, 1, kPcAddress, kUdpCardAddress);
    Payload badCrc(frame.begin(), frame.begin() + length);
    // The frame has 12 bytes before its one payload byte, so index 13 is the first CRC byte. The
    // payload stays intact and the check alone must reject it.
    badCrc[13] ^= 0x01;
    Payload hugeLength(frame.begin(), frame.begin() + length);
    // Bytes 8 and 9 hold the payload length; this claims 65535 bytes in a 16-byte datagram.
    hugeLength[8] = hugeLength[9] = 0xFF;
    const std::vector<Payload> garbage = {
        {},
        {0xAC, 0xAC, 0xAC},
        Payload(frame.begin(), frame.begin() + 10),
        badCrc,
        hugeLength,
        Payload(4000, 0xAC),
        Payload(1048, 0x00),
    };
    for (const Payload& datagram : garbage) {
        probe.SendRaw(datagram, "10.78.0.1", 5005);
    }
    EXPECT_TRUE(probe.Replies().empty());
    // A valid handshake after the garbage shows that the card still answers, and its single reply
    // that none of the garbage was answered late.
    probe.Send({0x00}, "10.78.0.1");
    const auto replies = probe.Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].second, (Payload{0x00, 0x00}));

    // Even the empty datagram gets a log entry, so the count is that of the garbage plus the
    // handshake.
    const std::vector<SimRequest> requests =
        sim.WaitForRequests(garbage.size() + 1, std::chrono::seconds(1));
    ASSERT_EQ(requests.size(), garbage.size() + 1);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        EXPECT_EQ(requests[i].command, -1) << i;
    }
    EXPECT_EQ(requests.back().command, 0);
}

}  // namespace
