#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/SimCard.h"

// What a card of one of the hostile modes sends in place of its sound reply frame:
// a frame cut short, one whose length field says 0xFFFF, one with a spoiled CRC, the
// frame padded to the largest datagram, a datagram of nothing but 0xAC bytes, the
// sound frame again and again, or the frame with a spoiled CRC again and again. A
// card that sends junk first (as some switches pass on a stray datagram) sends the
// frame with a spoiled CRC before the sound one. Every other mode sends the frame as
// it is, once.
class HostileReply {
public:
    // How often a flooding card sends each reply.
    static constexpr int kFloodCopies = 100000;
    // The largest UDP datagram over IPv4, about 64 KiB.
    static constexpr std::size_t kLargestDatagram = 65507;

    explicit HostileReply(CardMode mode) : m_mode(mode) {}

    std::vector<std::uint8_t> Datagram(std::vector<std::uint8_t> frame) const;
    // What goes before the reply's datagram; nothing for most modes.
    std::optional<std::vector<std::uint8_t>> Forerunner(std::vector<std::uint8_t> frame) const;
    int Copies() const {
        return m_mode == CardMode::Flood || m_mode == CardMode::JunkFlood ? kFloodCopies : 1;
    }

private:
    CardMode m_mode;
};
