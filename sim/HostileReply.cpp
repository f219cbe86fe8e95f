#include "sim/HostileReply.h"

#include "link/Frame.h"

namespace {

constexpr std::size_t kLengthOffset = 8;
// The CRC's two bytes and the end marker.
constexpr std::size_t kFrameTail = 3;

}  // namespace

std::vector<std::uint8_t> HostileReply::Datagram(std::vector<std::uint8_t> frame) const {
    switch (m_mode) {
        case CardMode::Truncated:
            frame.resize(frame.size() - kFrameTail);
            break;
        case CardMode::LengthFFFF:
            frame[kLengthOffset] = 0xFF;
            frame[kLengthOffset + 1] = 0xFF;
            break;
        case CardMode::BadCrc:
        case CardMode::JunkFlood:
            frame[frame.size() - 2] ^= 0xFF;
            break;
        case CardMode::Oversize:
            frame.resize(kLargestDatagram, 0xCA);
            break;
        case CardMode::OnlyAc:
            frame.assign(kFrameBufferSize, 0xAC);
            break;
        default:
            break;
    }
    return frame;
}

std::optional<std::vector<std::uint8_t>> HostileReply::Forerunner(
    std::vector<std::uint8_t> frame) const {
    if (m_mode != CardMode::JunkFirst) {
        return std::nullopt;
    }
    return HostileReply(CardMode::BadCrc).Datagram(std::move(frame));
}
