// The UDP port's reply reader on any datagrams: a reply it takes is a whole frame
// whose payload fits the caller's buffer, replies are taken in the order they came,
// and the reads end once every datagram is taken.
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
    // A card's port passes over what is not its card's sound reply, so one read may
    // take several datagrams: each reply it takes is a later datagram than the last.
    std::size_t next = 0;
    int length = 0;
    for (std::size_t reads = 0; reads <= datagrams.size(); ++reads) {
        length = port.Read(reply, capacity);
        if (length < 0) {
            Require(length >= kReadBadCrc && length <= kReadNoDatagram, "a UDP read code");
            if (length == kReadNoDatagram) {
                break;
            }
            continue;
        }
        Require(length > 0 && length <= capacity && length <= kMaxPayload,
                "a reply fits the caller's buffer");
        const std::size_t frameLength = static_cast<std::size_t>(length) + kFrameEnvelope - 1;
        const auto taken = std::find_if(
            datagrams.begin() + static_cast<std::ptrdiff_t>(next), datagrams.end(),
            [&](const std::vector<std::uint8_t>& datagram) {
                return datagram.size() >= frameLength &&
                       std::equal(datagram.begin(), datagram.begin() + 4, kStartMarker.begin()) &&
                       std::equal(reply, reply + length, datagram.begin() + kPayloadOffset) &&
                       CarriesGoodCrc(datagram.data(), length);
            });
        Require(taken != datagrams.end(),
                "a reply is a later datagram's payload, whole up to a good CRC");
        next = static_cast<std::size_t>(taken - datagrams.begin()) + 1;
    }
    Require(length == kReadNoDatagram, "the reads end once every datagram is taken");
    Require(port.Read(reply, capacity) == kReadNoDatagram, "nothing is left to read");
    return 0;
}
