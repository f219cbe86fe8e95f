/*
 * Runs CPortCom against a pseudo-terminal instead of serial hardware: the port opens the device
 * end by its path, and the test plays the card from the controller end. Requests leave through
 * Write and are collected with pty.Receive; replies are built by CardFrame, put on the line with
 * pty.Send and fetched with Read, which gives the payload length or a kSerial code. The open tests
 * make their own ports, while the fixture hands the other tests one that is already open at 9600
 * baud. Order matters around Write, because it discards input still waiting on the port.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/Frame.h"
#include "link/LinkCodes.h"
#include "link/PortCom.h"
#include "tests/link/LinkTestUtil.h"
#include "tests/link/PtyPair.h"

namespace {

using Steady = std::chrono::steady_clock;
using Failure = CPortCom::OpenFailure;

// A frame as a card at cardAddress sends it to the station at destination.
Bytes CardFrame(const Bytes& payload, std::uint16_t destination = kPcAddress,
                std::uint16_t cardAddress = 1) {
    FrameBuffer buffer{};
    // BuildFrame fills a buffer of fixed size and returns how much of it the frame uses, so only
    // that many bytes are copied out.
    const int length = BuildFrame(buffer, payload.data(), static_cast<int>(payload.size()),
                                  cardAddress, destination);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class PortComTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on an
        // open port.
        ASSERT_FALSE(pty.Path().empty());
        ASSERT_TRUE(port.Open(pty.Path(), 9600, 1));
    }

    // Members are destroyed in reverse order, so the port goes away before the terminal it has
    // open.
    PtyPair pty;
    CPortCom port;
};

TEST(PortComOpenTest, ComNumbers) {
    // Port numbers count from 1 and device names from 0, so the valid range 1 to 1024 maps to
    // ttyS0 to ttyS1023.
    EXPECT_EQ(CPortCom::DeviceForNumber(1), "/dev/ttyS0");
    EXPECT_EQ(CPortCom::DeviceForNumber(1024), "/dev/ttyS1023");
    for (const int number : {0, -1, 1025}) {
        CPortCom port;
        EXPECT_FALSE(port.Open(number, 9600, 1)) << number;
        EXPECT_EQ(port.LastOpenFailure(), Failure::BadNumber) << number;
        EXPECT_FALSE(port.IsOpen()) << number;
    }
}

TEST(PortComOpenTest, DevicesThatCannotServe) {
    struct Case {
        const char* device;
        Failure failure;
    };
    // The second device exists and can be opened, but it is not a terminal, so it must be told
    // apart from a missing one.
    const Case cases[] = {
        {"/dev/lumochron-no-such-device", Failure::NoDevice},
        {"/dev/null", Failure::NotSerial},
    };
    for (const Case& c : cases) {
        CPortCom port;
        EXPECT_FALSE(port.Open(c.device, 9600, 1)) << c.device;
        EXPECT_EQ(port.LastOpenFailure(), c.failure) << c.device;
        EXPECT_FALSE(port.IsOpen()) << c.device;
    }
}

TEST(PortComOpenTest, SecondOpenOfTheSameDeviceFailsUntilTheFirstCloses) {
    PtyPair pty;
    CPortCom first;
    CPortCom second;
    ASSERT_TRUE(first.Open(pty.Path(), 9600, 1));
    EXPECT_FALSE(second.Open(pty.Path(), 9600, 2));
    EXPECT_EQ(second.LastOpenFailure(), Failure::InUse);
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_TRUE(second.Open(pty.Path(), 9600, 2));
}

TEST(PortComOpenTest, RatesAndLineSettings) {
    PtyPair pty;
    CPortCom port;
    EXPECT_FALSE(port.SetBaudRate(57600));  // closed
    ASSERT_TRUE(port.Open(pty.Path(), 57600, 1));
    termios line{};
    // On Linux the controller end reports the line settings of the device end, so this shows what
    // Open really applied.
    ASSERT_EQ(tcgetattr(pty.Controller(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B57600));
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    // Frames are binary, so the terminal must not interpret bytes: with ICANON input would wait
    // for a line end, and with ISIG a received 0x03 could act as an interrupt key.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Output processing could turn the 0x0A in a frame header into 0x0D 0x0A.
    EXPECT_EQ(line.c_oflag & OPOST, 0u);

    EXPECT_TRUE(port.SetBaudRate(9600));
    ASSERT_EQ(tcgetattr(pty.Controller(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B9600));
    EXPECT_FALSE(port.SetBaudRate(12345));

    CPortCom odd;
    EXPECT_FALSE(odd.Open(PtyPair().Path(), 12345, 1));
    EXPECT_EQ(odd.LastOpenFailure(), Failure::LineSetup);
    EXPECT_TRUE(odd.IsOpen());  // the device opened; the rate failed
}

TEST_F(PortComTest, FramesGoOutWithAnEvenLength) {
    struct Case {
        const char* name;
        Bytes payload;
        Bytes expected;  // empty: only the length and the padded tail CA CA are checked
        std::size_t length;
    };
    // The envelope adds 15 bytes, so 18 payload bytes make 33 and one more 0xCA pads the frame to
    // 34. The one-byte handshake makes 16 and needs no padding.
    Bytes setNet(18, 0x00);
    setNet[0] = 0x03;
    const Case cases[] = {
        {"handshake",
         {0x00},
         {0xAC, 0xAC, 0xAC, 0xAC, 0x01, 0x00, 0x00, 0x80, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x62, 0x05,
          0xCA},
         16},
        {"set network", setNet, {}, 34},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(port.Write(c.payload.data(), static_cast<int>(c.payload.size()))) << c.name;
        const Bytes sent = pty.Receive();
        ASSERT_EQ(sent.size(), c.length) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(sent, c.expected) << c.name;
        } else {
            EXPECT_EQ(sent[c.length - 2], 0xCA) << c.name;
            EXPECT_EQ(sent[c.length - 1], 0xCA) << c.name;
        }
    }
    EXPECT_FALSE(port.Write(nullptr, 1));
    port.Close();
    const std::uint8_t handshake = 0x00;
    EXPECT_FALSE(port.Write(&handshake, 1));
}

TEST_F(PortComTest, ReadsTheReplyOrSaysWhatWasWrong) {
    const Bytes reply{0x00, 0x00};
    const Bytes good = CardFrame(reply);
    Bytes badCrc = good;
    // The payload is two bytes long, so the checksum starts at kPayloadOffset + 2.
    badCrc[kPayloadOffset + 2] ^= 0xFF;
    // Eight bytes end just before the length field at offsets 8 and 9.
    Bytes cutHeader(good.begin(), good.begin() + 8);
    Bytes cutPayload(good.begin(), good.end() - 2);
    Bytes noLength = good;
    noLength[8] = 0;
    // Only two 0xAC bytes remain here, split by 0x55 and followed by the frame from its address
    // fields on; Read must still find the start.
    const Bytes shifted = Joined({0xAC, 0x55, 0xAC}, Bytes(good.begin() + 4, good.end()));
    struct Case {
        const char* name;
        Bytes line;
        int capacity;
        int result;
    };
    const Case cases[] = {
        {"a reply", good, 2, 2},
        {"noise before the start", Joined({0x13, 0x37, 0xCA, 0xAC, 0x00}, good), 2, 2},
        {"two markers with a stray byte between", shifted, 2, 2},
        {"addressed to another station", CardFrame(reply, 0x0001), 2, kSerialNotForUs},
        {"spoiled checksum", badCrc, 2, kSerialBadCrc},
        {"above the capacity", good, 1, kSerialBadLength},
        {"length zero", noLength, 2, kSerialBadLength},
        {"header cut short", cutHeader, 2, kSerialShortHeader},
        {"frame cut short", cutPayload, 2, kSerialShortFrame},
        {"silence", {}, 2, kSerialNoFrameStart},
    };
    for (const Case& c : cases) {
        pty.Send(c.line);
        Bytes buffer(4, 0xEE);
        EXPECT_EQ(port.Read(buffer.data(), c.capacity), c.result) << c.name;
        if (c.result > 0) {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.result), reply) << c.name;
        }
        // A case that fails early leaves bytes on the line, which the next case would read as its
        // own input. The flush and the Write clear them, and Receive takes the handshake frame off
        // the controller end.
        tcflush(pty.Controller(), TCIOFLUSH);
        const std::uint8_t handshake = 0x00;
        ASSERT_TRUE(port.Write(&handshake, 1)) << c.name;  // drops what is left
        pty.Receive(20);
    }
    port.Close();
    std::uint8_t buffer[2];
    EXPECT_EQ(port.Read(buffer, 2), kSerialNotOpen);
}

TEST_F(PortComTest, SilentCardEndsTheReadAfterHalfASecond) {
    std::uint8_t buffer[2];
    const auto start = Steady::now();
    EXPECT_EQ(port.Read(buffer, sizeof buffer), kSerialNoFrameStart);
    const auto elapsed = Steady::now() - start;
    // The lower bound sits 10 ms under the half second to allow for timer rounding; the upper one
    // leaves room for a busy machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(490));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

TEST_F(PortComTest, ChatterWithoutAFrameStartEndsTheRead) {
    std::atomic<bool> stop{false};
    // The thread uses stop and pty by reference, so it must be joined before the test returns. Use
    // EXPECT, not ASSERT, until then: an early return would destroy a joinable thread and
    // terminate the program.
    std::thread chatter([&] {
        const Bytes noise(4096, 0x55);
        const int fd = pty.Controller();
        // The cap of 1 MiB, or 256 full writes, ends the thread even if stop is never set.
        for (std::size_t sent = 0; sent < (1u << 20) && !stop;) {
            const ssize_t n = write(fd, noise.data(), noise.size());
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    std::uint8_t buffer[2];
    const auto start = Steady::now();
    EXPECT_EQ(port.Read(buffer, sizeof buffer), kSerialNoFrameStart);
    EXPECT_LT(Steady::now() - start, std::chrono::seconds(3));
    stop = true;
    chatter.join();
}

// One byte every 100 ms, never a frame start: the read ends about when it would on a
// silent line, not once a count of skipped bytes has come.
TEST_F(PortComTest, SlowChatterEndsTheReadAsSilenceDoes) {
    std::atomic<bool> stop{false};
    std::thread chatter([&] {
        const Bytes noise{0x55};
        for (int sent = 0; sent < 50 && !stop; ++sent) {  // five seconds at most
            pty.Send(noise);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::uint8_t buffer[2];
    const auto start = Steady::now();
    EXPECT_EQ(port.Read(buffer, sizeof buffer), kSerialNoFrameStart);
    const auto elapsed = Steady::now() - start;
    stop = true;
    chatter.join();
    EXPECT_GE(elapsed, std::chrono::milliseconds(490));
    // If each byte restarted the half-second wait, the read would last until the chatter stops
    // after five seconds and miss this bound.
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

TEST_F(PortComTest, WriteDropsAStaleReply) {
    pty.Send(CardFrame({0x00, 0x00}));
    // Gives the reply time to reach the port's input queue, so that Write has something to drop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint8_t handshake = 0x00;
    ASSERT_TRUE(port.Write(&handshake, 1));
    std::uint8_t buffer[2];
    // The queued frame was valid, so without the drop Read would return 2 and pass off an old
    // reply as the answer to this request.
    EXPECT_EQ(port.Read(buffer, sizeof buffer), kSerialNoFrameStart);
}

}  // namespace
