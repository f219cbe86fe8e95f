/*
 * Checks the bytes that BuildFrame lays around a payload, the checksum, and how long
 * ReadSerialFrame looks for the start of a frame. The frame tests compare whole frames with
 * literal bytes. The serial test reads from a simulated line whose clock moves only when it is
 * read, so time-outs of half a second take no real time and the elapsed time can be compared
 * exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "base/SerialLine.h"
#include "link/Crc16.h"
#include "link/Frame.h"
#include "link/LinkCodes.h"
#include "link/Protocol.h"
#include "tests/link/LinkTestUtil.h"

namespace {

// Cuts the buffer to the length BuildFrame returned, without the filling behind the frame. A
// refused payload has length 0 and gives an empty result.
Bytes UdpFrame(const Bytes& payload) {
    FrameBuffer buffer{};
    const int length = BuildFrame(buffer, payload.data(), static_cast<int>(payload.size()),
                                  kPcAddress, kUdpCardAddress);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

TEST(Crc16, MatchesTheModbusCheckValue) {
    // strlen leaves the closing zero out, so the checksum runs over the nine digits alone.
    const char* text = "123456789";
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)), 0x4B37);
}

TEST(Frame, CommandFramesByteForByte) {
    // Friday, 17 May 2024, 13:45:09. tm counts months from 0 and years from 1900, while the body
    // below holds decimal digits as hex, 20 24 05 17 13 45 09, and a weekday one higher than
    // tm_wday, here 06.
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
    // The command byte and then the encoded parameters, 18 bytes together, which the frame's
    // length field shows as 12 00.
    Bytes setNet{CMD_SET_NET};
    for (std::uint8_t b : net.Encode()) {
        setNet.push_back(b);
    }

    struct Case {
        const char* name;
        Bytes payload;
        Bytes frame;
    };
    // A frame is four AC, eight bytes of head, the payload from byte 12, two bytes of checksum and
    // a closing CA, so a payload of one byte makes 16 bytes. Numbers go low byte first: the
    // payload length stands at bytes 8 and 9, and port 5005, 0x138D, becomes 8D 13.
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
    // An empty payload, one byte too many and a null pointer each return 0. The longest payload
    // fills the buffer to its last byte, which leaves 15 bytes for everything around it.
    EXPECT_EQ(BuildFrame(buffer, big.data(), 0, kPcAddress, kUdpCardAddress), 0);
    EXPECT_EQ(BuildFrame(buffer, big.data(), kMaxPayload + 1, kPcAddress, kUdpCardAddress), 0);
    EXPECT_EQ(BuildFrame(buffer, nullptr, 1, kPcAddress, kUdpCardAddress), 0);
    EXPECT_EQ(BuildFrame(buffer, big.data(), kMaxPayload, kPcAddress, kUdpCardAddress),
              kFrameBufferSize);

    const std::uint8_t one = 0x01;
    // The buffer still holds the 0x55 bytes of the longest frame, so the loop shows that a short
    // frame overwrites what an earlier one left behind.
    ASSERT_EQ(BuildFrame(buffer, &one, 1, kPcAddress, kUdpCardAddress), 16);
    for (int i = 16; i < kFrameBufferSize; ++i) {
        ASSERT_EQ(buffer[i], 0xCA) << i;
    }
}

// A serial line on a settable clock: each byte arrives at its time after the start,
// and a read waits, on that clock, as a line's read does.
class TimedLine {
public:
    // The time counts from kStart. Arrivals have to be in ascending order, because Read stops at
    // the first one that is too late.
    struct Arrival {
        std::chrono::milliseconds at;
        std::uint8_t byte;
    };
    explicit TimedLine(std::vector<Arrival> bytes) : m_bytes(std::move(bytes)) {}

    // Returns how many bytes came, which may be fewer than count, or 0 when none came in time.
    int Read(FrameBuffer& buffer, int offset, int count, SteadyTime notAfter) {
        // The wait ends at the read's own time-out or at the caller's limit, whichever is earlier.
        // A byte that arrives exactly then still counts.
        const SteadyTime end = std::min(m_now + SerialLine::ReadTimeout(count), notAfter);
        int got = 0;
        while (got < count && m_next < m_bytes.size() && kStart + m_bytes[m_next].at <= end) {
            // Waits for the byte by moving the clock to its arrival. A byte that arrived earlier
            // is taken at once, since the clock must not go back.
            m_now = std::max(m_now, kStart + m_bytes[m_next].at);
            buffer[offset + got++] = m_bytes[m_next++].byte;
        }
        // Only a read that got nothing uses up its whole wait; after a partial read the clock
        // stays at the last byte.
        if (got == 0) {
            m_now = std::max(m_now, end);
        }
        return got;
    }
    std::chrono::milliseconds Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_now - kStart);
    }

    static constexpr SteadyTime kStart{std::chrono::hours(1)};

private:
    std::vector<Arrival> m_bytes;
    // The first byte not yet handed out; it carries over from one read to the next.
    std::size_t m_next = 0;
    SteadyTime m_now = kStart;
};

// The bytes one after the other, every gap apart, the first at first.
std::vector<TimedLine::Arrival> Paced(const Bytes& bytes, std::chrono::milliseconds first,
                                      std::chrono::milliseconds gap) {
    std::vector<TimedLine::Arrival> arrivals;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // With first and gap both 100 ms the bytes arrive at 100, 200, 300 and so on. A gap of
        // zero brings them all at first.
        arrivals.push_back({first + gap * static_cast<int>(i), bytes[i]});
    }
    return arrivals;
}

// The search for a frame start ends one read time-out after the read began, whether
// the line is silent or chatters at any pace; a reply that starts within it is read.
TEST(SerialFrame, SearchForTheStartIsBoundByTime) {
    using std::chrono::milliseconds;
    const Bytes reply = FrameOf({0x00, 0x00});
    // 0x55 never looks like the AC that opens a frame, and even at one byte a millisecond the
    // chatter lasts 20 seconds, far beyond the time-out.
    const Bytes chatter(20000, 0x55);
    struct Case {
        const char* name;
        std::vector<TimedLine::Arrival> line;
        int result;
        milliseconds elapsed;  // on the line's clock, at the end of the read
    };
    // Four stray bytes at 100 to 400 ms, then the whole reply at 450 ms, still inside the 505 ms.
    std::vector<TimedLine::Arrival> lateReply =
        Paced(Bytes(4, 0x55), milliseconds(100), milliseconds(100));
    const std::vector<TimedLine::Arrival> replyPart = Paced(reply, milliseconds(450), {});
    lateReply.insert(lateReply.end(), replyPart.begin(), replyPart.end());
    // At 400 ms a byte, a time-out that began again with each byte would run past 505 ms, so the
    // same end in every failing case shows one limit for the whole search. The reply at 600 ms
    // comes too late for it.
    const Case cases[] = {
        {"silence", {}, kSerialNoFrameStart, milliseconds(505)},
        {"a byte every 100 ms", Paced(chatter, milliseconds(100), milliseconds(100)),
         kSerialNoFrameStart, milliseconds(505)},
        {"a byte every 400 ms", Paced(chatter, milliseconds(400), milliseconds(400)),
         kSerialNoFrameStart, milliseconds(505)},
        {"a byte every millisecond", Paced(chatter, milliseconds(1), milliseconds(1)),
         kSerialNoFrameStart, milliseconds(505)},
        {"a reply after 450 ms of chatter", lateReply, 2, milliseconds(450)},
        {"a reply after 600 ms of silence", Paced(reply, milliseconds(600), {}),
         kSerialNoFrameStart, milliseconds(505)},
    };
    for (const Case& c : cases) {
        TimedLine line(c.line);
        FrameBuffer buffer{};
        const auto read = [&](int offset, int count, SteadyTime notAfter) {
            return line.Read(buffer, offset, count, notAfter);
        };
        // The start passed here must be the start of the line's clock, or the limit would not
        // match the arrival times.
        EXPECT_EQ(ReadSerialFrame(buffer, 2, read, TimedLine::kStart), c.result) << c.name;
        EXPECT_EQ(line.Elapsed(), c.elapsed) << c.name;
    }
}

}  // namespace
