// The serial frame reader on any bytes of a line, coming in any pieces: a frame it
// takes is for the PC, fits the caller's buffer and carries a good CRC; it reads a
// bounded number of bytes and stops at the first failed or empty read.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/SerialLine.h"
#include "link/Frame.h"
#include "link/LinkCodes.h"
#include "tests/fuzz/FuzzFrames.h"
#include "tests/fuzz/Require.h"

namespace {

// Each read takes this long on the line's clock.
constexpr auto kReadTakes = std::chrono::milliseconds(1);
// The bytes the reader may take before it gives up: those a search of one read
// time-out skips at one read each, the header and the largest payload with its CRC
// and end marker.
const std::size_t kMostBytesRead =
    static_cast<std::size_t>(SerialLine::ReadTimeout(1) / kReadTakes) + 8 + kMaxPayload + 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int capacity = input.ConsumeIntegralInRange<int>(0, kMaxPayload + 64);
    // The most bytes one read hands over: the line falls silent after that many.
    const int piece = input.ConsumeIntegralInRange<int>(1, kFrameBufferSize);
    const bool lineFails = input.ConsumeBool();  // the line fails once its bytes run out
    std::vector<std::uint8_t> line =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::vector<std::uint8_t> message = ConsumeCardMessage(input, kPcAddress);
    line.insert(line.end(), message.begin(), message.end());
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    line.insert(line.end(), rest.begin(), rest.end());

    FrameBuffer frame{};
    std::size_t taken = 0;
    bool ended = false;
    const SteadyTime start{};
    SteadyTime now = start;
    const auto read = [&](int offset, int count, SteadyTime notAfter) {
        Require(!ended, "no read after a failed or empty one");
        if (now >= notAfter) {
            ended = true;
            return 0;
        }
        now += kReadTakes;
        Require(offset >= 4 && count > 0 && offset + count <= kFrameBufferSize,
                "a read stays inside the frame buffer");
        const std::size_t length = std::min({static_cast<std::size_t>(count),
                                             static_cast<std::size_t>(piece), line.size() - taken});
        if (length == 0) {
            ended = true;
            return lineFails ? -1 : 0;
        }
        std::memcpy(frame.data() + offset, line.data() + taken, length);
        taken += length;
        return static_cast<int>(length);
    };
    const int length = ReadSerialFrame(frame, capacity, read, start);
    Require(taken <= kMostBytesRead, "the reader takes a bounded number of bytes");
    if (length < 0) {
        Require(length >= kSerialNotForUs && length <= kSerialNoFrameStart, "a serial read code");
        return 0;
    }
    Require(length > 0 && length <= capacity && length <= kMaxPayload,
            "a frame fits the caller's buffer");
    Require((frame[4] | frame[5] << 8) == kPcAddress, "a frame taken is for the PC");
    Require(CarriesGoodCrc(frame.data(), length), "a frame taken carries a good CRC");
    return 0;
}
