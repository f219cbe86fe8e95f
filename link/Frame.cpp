#include "link/Frame.h"

#include "base/SerialLine.h"
#include "link/Crc16.h"
#include "link/LinkCodes.h"

namespace {

constexpr int kHeaderRest = 7;  // after the first destination byte, up to the fixed word

std::uint16_t ReadLe16(const FrameBuffer& buffer, int offset) {
    return static_cast<std::uint16_t>(buffer[offset] | (buffer[offset + 1] << 8));
}

void WriteLe16(FrameBuffer& buffer, int offset, std::uint16_t value) {
    buffer[offset] = static_cast<std::uint8_t>(value & 0xFF);
    buffer[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

int BuildFrame(FrameBuffer& buffer, const std::uint8_t* data, int length, std::uint16_t source,
               std::uint16_t destination) {
    if (data == nullptr || length < 1 || length > kMaxPayload) {
        return 0;
    }
    buffer.fill(0xCA);
    buffer[0] = buffer[1] = buffer[2] = buffer[3] = 0xAC;
    WriteLe16(buffer, 4, destination);
    WriteLe16(buffer, 6, source);
    WriteLe16(buffer, 8, static_cast<std::uint16_t>(length));
    WriteLe16(buffer, 10, 0x000A);
    for (int i = 0; i < length; ++i) {
        buffer[kPayloadOffset + i] = data[i];
    }
    const std::uint16_t crc = CalcCrc16(buffer.data() + 4, static_cast<std::size_t>(length) + 8);
    buffer[kPayloadOffset + length] = static_cast<std::uint8_t>(crc >> 8);
    buffer[kPayloadOffset + length + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    buffer[kPayloadOffset + length + 2] = 0xCA;
    return length + kFrameEnvelope;
}

int CheckFrame(const FrameBuffer& buffer, int capacity) {
    if (buffer[0] != 0xAC || buffer[1] != 0xAC || buffer[2] != 0xAC || buffer[3] != 0xAC) {
        return kReadNoStartMarker;
    }
    const int length = ReadLe16(buffer, 8);
    if (length == 0 || length > capacity || length > kMaxPayload) {
        return kReadBadLength;
    }
    const std::uint16_t crc = CalcCrc16(buffer.data() + 4, static_cast<std::size_t>(length) + 8);
    if (buffer[kPayloadOffset + length] != (crc >> 8) ||
        buffer[kPayloadOffset + length + 1] != (crc & 0xFF)) {
        return kReadBadCrc;
    }
    return length;
}

int ReadSerialFrame(FrameBuffer& buffer, int capacity, const TimedRead& read, SteadyTime start) {
    buffer.fill(0);
    buffer[0] = buffer[1] = buffer[2] = buffer[3] = 0xAC;
    // The first byte that is not 0xAC, once two 0xAC have been seen, is the first
    // byte of the destination address; other bytes before that are skipped, until
    // the search has taken as long as one read may: a line that chatters cannot hold
    // the reader longer than a silent one.
    const SteadyTime searchEnd = start + SerialLine::ReadTimeout(1);
    int markers = 0;
    for (;;) {
        if (read(4, 1, searchEnd) != 1) {
            return kSerialNoFrameStart;
        }
        if (buffer[4] == 0xAC) {
            ++markers;
        } else if (markers >= 2) {
            break;
        }
    }
    // The rest of the frame as the line's own time-outs allow.
    constexpr SteadyTime kLineTimeOuts = SteadyTime::max();
    if (read(5, kHeaderRest, kLineTimeOuts) != kHeaderRest) {
        return kSerialShortHeader;
    }
    const int length = ReadLe16(buffer, 8);
    if (length == 0 || length > capacity || length > kMaxPayload) {
        return kSerialBadLength;
    }
    for (int got = 0; got < length + 3;) {
        const int part = read(kPayloadOffset + got, length + 3 - got, kLineTimeOuts);
        if (part <= 0) {
            return kSerialShortFrame;
        }
        got += part;
    }
    const std::uint16_t crc = CalcCrc16(buffer.data() + 4, static_cast<std::size_t>(length) + 8);
    if (buffer[kPayloadOffset + length] != (crc >> 8) ||
        buffer[kPayloadOffset + length + 1] != (crc & 0xFF)) {
        return kSerialBadCrc;
    }
    if (ReadLe16(buffer, 4) != kPcAddress) {
        return kSerialNotForUs;
    }
    return length;
}
