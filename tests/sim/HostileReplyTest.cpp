/*
 * Checks that each hostile mode of the simulated card spoils a reply in the intended way.
 * SoundReply builds a correct frame, HostileReply turns it into the datagram to send, and
 * ReaderCode runs that through the frame check a reader applies. The result code then tells
 * whether the damage is noticed for the right reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/Frame.h"
#include "link/LinkCodes.h"
#include "sim/HostileReply.h"
#include "sim/SimCard.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A sound handshake reply from card address 3.
Bytes SoundReply() {
    const std::uint8_t body[2] = {0x00, 0x00};
    FrameBuffer frame;
    const int length = BuildFrame(frame, body, 2, 3, kPcAddress);
    // The buffer is larger than the frame, so only the bytes that BuildFrame reports as used are
    // kept.
    return Bytes(frame.begin(), frame.begin() + length);
}

// What the UDP reader makes of a datagram: its check of the first 1048 bytes,
// zero-padded, or kReadNoDatagram when it does not fit.
int ReaderCode(const Bytes& datagram) {
    if (datagram.size() > kFrameBufferSize) {
        return kReadNoDatagram;
    }
    // The zeros stand in for bytes that did not arrive. A truncated frame thus keeps its valid
    // length field and fails on the CRC instead.
    FrameBuffer frame{};
    std::copy(datagram.begin(), datagram.end(), frame.begin());
    return CheckFrame(frame, 2);
}

struct HostileCase {
    const char* name;  // as mode= names it
    CardMode mode;
    std::size_t size;
    int readerCode;
    int copies;
};

TEST(HostileReplyTest, EachModeSendsWhatItsNameSays) {
    const Bytes sound = SoundReply();
    // A sound reply gives 2, the size of its body. 65507 is the largest payload of a UDP datagram
    // over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header. In junk-first the datagram
    // itself is sound, as the junk goes out separately before it.
    const HostileCase cases[] = {
        {"ok", CardMode::Ok, sound.size(), 2, 1},
        {"badcrc", CardMode::BadCrc, sound.size(), kReadBadCrc, 1},
        {"truncated", CardMode::Truncated, sound.size() - 3, kReadBadCrc, 1},
        {"len-ffff", CardMode::LengthFFFF, sound.size(), kReadBadLength, 1},
        {"64k", CardMode::Oversize, 65507, kReadNoDatagram, 1},
        {"only-ac", CardMode::OnlyAc, kFrameBufferSize, kReadBadLength, 1},
        {"flood", CardMode::Flood, sound.size(), 2, 100000},
        {"junk-first", CardMode::JunkFirst, sound.size(), 2, 1},
        {"junk-flood", CardMode::JunkFlood, sound.size(), kReadBadCrc, 100000},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto cards =
            ParseCardOption("card", {std::string("10.78.0.1,mode=") + c.name}, error);
        ASSERT_TRUE(cards) << error;
        EXPECT_EQ(cards->front().mode, c.mode);

        const HostileReply hostile(c.mode);
        const Bytes datagram = hostile.Datagram(sound);
        EXPECT_EQ(datagram.size(), c.size);
        EXPECT_EQ(ReaderCode(datagram), c.readerCode);
        EXPECT_EQ(hostile.Copies(), c.copies);
        // Only a card that sends junk first sends anything before its reply: the
        // reply with a spoiled CRC.
        const auto forerunner = hostile.Forerunner(sound);
        EXPECT_EQ(forerunner.has_value(), c.mode == CardMode::JunkFirst);
        if (forerunner) {
            EXPECT_EQ(*forerunner, HostileReply(CardMode::BadCrc).Datagram(sound));
        }
    }
}

TEST(HostileReplyTest, SpoiledFramesKeepTheRestOfTheSoundOne) {
    const Bytes sound = SoundReply();
    const Bytes truncated = HostileReply(CardMode::Truncated).Datagram(sound);
    // Compares only as many bytes as the truncated frame has, so it must be a plain beginning of
    // the sound one.
    EXPECT_TRUE(std::equal(truncated.begin(), truncated.end(), sound.begin()));

    const Bytes padded = HostileReply(CardMode::Oversize).Datagram(sound);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), padded.begin()));

    Bytes length = HostileReply(CardMode::LengthFFFF).Datagram(sound);
    EXPECT_EQ(length[8], 0xFF);
    EXPECT_EQ(length[9], 0xFF);
    // With the two length bytes put back the frame has to equal the sound one, which shows that
    // nothing else was changed, the CRC included.
    length[8] = sound[8];
    length[9] = sound[9];
    EXPECT_EQ(length, sound);

    const Bytes markers = HostileReply(CardMode::OnlyAc).Datagram(sound);
    EXPECT_TRUE(std::all_of(markers.begin(), markers.end(), [](auto b) { return b == 0xAC; }));
}

}  // namespace
