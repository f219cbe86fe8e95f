#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/Frame.h"

using Bytes = std::vector<std::uint8_t>;

// A whole frame as a card would send it, carrying the given payload.
inline Bytes FrameOf(const Bytes& payload) {
    FrameBuffer buffer{};
    const int length = BuildFrame(buffer, payload.data(), static_cast<int>(payload.size()),
                                  kUdpCardAddress, kPcAddress);
    return Bytes(buffer.begin(), buffer.begin() + length);
}

// The payload of a frame this side sent.
inline Bytes PayloadOf(const Bytes& frame) {
    if (frame.size() < static_cast<std::size_t>(kFrameEnvelope)) {
        return {};
    }
    return Bytes(frame.begin() + kPayloadOffset, frame.end() - 3);
}
