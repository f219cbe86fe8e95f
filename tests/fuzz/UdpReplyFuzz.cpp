// The UDP port's reply reader on any datagrams: a reply it takes is a whole frame
// whose payload fits the caller's buffer, and it answers every datagram with one
// result.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/LinkCodes.h"
#include "link/PortUDP.h"
#include "tests/fuzz/FuzzFrames.h"
#include "tests/fuzz/Require.h"
#include "tests/support/FakeSocketApi.h"

namespace {

constexpr std::array<std::uint8_t, 4> kStartMarker = {0xAC, 0xAC, 0xAC, 0xAC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int capacity = input.ConsumeIntegralInRange<int>(0, kMaxPayload + 64);
    FakeSocketApi sockets;
    std::vector<std::vector<std::uint8_t>> datagrams;
    while (datagrams.size() < 8 && input.remaining_bytes() > 0) {
        datagrams.push_back(ConsumeCardMessage(input, kPcAddress));
        sockets.Queue(datagrams.back(), FakeAddress(10, 77, 0, 2));
    }

    CPortUDP port(sockets);
    Require(port.Open("10.77.0.2", kCardUdpPort, false), "the port opens on the fake sockets");
    // Exactly the capacity, so that the sanitizer sees a byte written past it.
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity]);
    std::uint8_t* const reply = buffer.get();
    for (const std::vector<std::uint8_t>& datagram : datagrams) {
        const int length = port.Read(reply, capacity);
        if (length < 0) {
            Require(length >= kReadBadCrc && length <= kReadNoDatagram, "a UDP read code");
            continue;
        }
        Require(length > 0 && length <= capacity && length <= kMaxPayload,
                "a reply fits the caller's buffer");
        const std::size_t frameLength = static_cast<std::size_t>(length) + kFrameEnvelope - 1;
        Require(datagram.size() >= frameLength, "a reply is a whole frame up to its CRC");
        Require(std::equal(datagram.begin(), datagram.begin() + 4, kStartMarker.begin()) &&
                    std::equal(reply, reply + length, datagram.begin() + kPayloadOffset) &&
                    CarriesGoodCrc(datagram.data(), length),
                "a reply is the datagram's payload under a good CRC");
    }
    Require(port.Read(reply, capacity) == kReadNoDatagram, "one result per datagram");
    return 0;
}
