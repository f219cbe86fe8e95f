#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "link/Crc16.h"
#include "link/Frame.h"

// The bytes of one message a card might send, taken from the fuzzer's input: either
// raw bytes, or a payload the input gives put in a whole frame from a card to the
// given station, so that the CRC check does not stop most inputs before the reader's
// later steps.
inline std::vector<std::uint8_t> ConsumeCardMessage(FuzzedDataProvider& input,
                                                    std::uint16_t destination) {
    const bool framed = input.ConsumeBool();
    const auto source = input.ConsumeIntegral<std::uint16_t>();
    std::vector<std::uint8_t> bytes =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1100));
    if (!framed || bytes.empty() || bytes.size() > static_cast<std::size_t>(kMaxPayload)) {
        return bytes;
    }
    FrameBuffer frame{};
    const int length =
        BuildFrame(frame, bytes.data(), static_cast<int>(bytes.size()), source, destination);
    return std::vector<std::uint8_t>(frame.begin(), frame.begin() + length);
}

// True when the frame bytes hold a payload of length bytes under its CRC, high byte
// first, as a card sends it.
inline bool CarriesGoodCrc(const std::uint8_t* frame, int length) {
    const std::uint16_t crc = CalcCrc16(frame + 4, static_cast<std::size_t>(length) + 8);
    return frame[kPayloadOffset + length] == (crc >> 8) &&
           frame[kPayloadOffset + length + 1] == (crc & 0xFF);
}
