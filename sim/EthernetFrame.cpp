/*
 * Reads and builds Ethernet frames byte by byte at fixed offsets. The parsers check lengths from
 * the outside in, frame, then IP packet, then UDP datagram, because the small read helpers check
 * no bounds themselves. Numbers are turned from big-endian into host order, while IPv4 addresses
 * keep their bytes as they stand on the wire. What ParseArpRequest yields is what ArpReply needs
 * to build its answer.
 */
#include "sim/EthernetFrame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kEthernetHeader = 14;
constexpr std::size_t kArpBody = 28;
constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kUdpHeader = 8;
constexpr std::uint16_t kTypeIpv4 = 0x0800;
constexpr std::uint16_t kTypeArp = 0x0806;
constexpr std::uint16_t kArpEthernet = 1;
constexpr std::uint16_t kArpRequest = 1;
constexpr std::uint16_t kArpReply = 2;
constexpr std::uint8_t kProtocolUdp = 17;
// More fragments, and the fragment offset.
constexpr std::uint16_t kFragmentBits = 0x3FFF;

// The caller must know that at + 1 lies within bytes. The high byte comes first: 08 06 gives
// 0x0806.
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

// Four bytes as they stand: an address in network byte order.
std::uint32_t ReadAddress(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.data() + at, sizeof address);
    return address;
}

void Append16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void AppendAddress(std::vector<std::uint8_t>& bytes, std::uint32_t address) {
    const auto* parts = reinterpret_cast<const std::uint8_t*>(&address);
    bytes.insert(bytes.end(), parts, parts + sizeof address);
}

}  // namespace

std::optional<ArpRequest> ParseArpRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < kEthernetHeader + kArpBody || Read16(frame, 12) != kTypeArp) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> arp = frame.subspan(kEthernetHeader);
    // The offsets below hold only for hardware addresses of 6 bytes and protocol addresses of 4.
    if (Read16(arp, 0) != kArpEthernet || Read16(arp, 2) != kTypeIpv4 || arp[4] != 6 ||
        arp[5] != 4 || Read16(arp, 6) != kArpRequest) {
        return std::nullopt;
    }
    ArpRequest request;
    std::copy_n(arp.begin() + 8, 6, request.senderMac.begin());
    request.senderIp = ReadAddress(arp, 14);
    // The target's hardware address, at 18 to 23, is what the sender is asking for, so it is
    // skipped.
    request.targetIp = ReadAddress(arp, 24);
    if (request.senderIp == request.targetIp) {
        return std::nullopt;
    }
    return request;
}

std::vector<std::uint8_t> ArpReply(const ArpRequest& request, const HardwareAddress& mac) {
    std::vector<std::uint8_t> frame(request.senderMac.begin(), request.senderMac.end());
    frame.insert(frame.end(), mac.begin(), mac.end());
    Append16(frame, kTypeArp);
    Append16(frame, kArpEthernet);
    Append16(frame, kTypeIpv4);
    frame.push_back(6);
    frame.push_back(4);
    Append16(frame, kArpReply);
    frame.insert(frame.end(), mac.begin(), mac.end());
    // The roles swap: the address asked for is now the sender's, next to mac. The frame ends at 42
    // bytes, 14 of header and 28 of body, without padding.
    AppendAddress(frame, request.targetIp);
    frame.insert(frame.end(), request.senderMac.begin(), request.senderMac.end());
    AppendAddress(frame, request.senderIp);
    return frame;
}

std::optional<UdpFrame> ParseUdpFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() < kEthernetHeader + kIpHeader || Read16(frame, 12) != kTypeIpv4) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> ip = frame.subspan(kEthernetHeader);
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and 0x46 gives 24, with 4
    // bytes of options.
    const std::size_t headerLength = std::size_t{ip[0] & 0x0Fu} * 4;
    const std::size_t totalLength = Read16(ip, 2);
    // The packet's own length counts, not the frame's, as short frames are padded: of 46 bytes
    // after the Ethernet header, a total length of 30 leaves 16 of padding. The don't-fragment
    // flag, 0x4000, is outside the mask and does no harm.
    if ((ip[0] >> 4) != 4 || headerLength < kIpHeader || ip[9] != kProtocolUdp ||
        (Read16(ip, 6) & kFragmentBits) != 0 || totalLength > ip.size() ||
        totalLength < headerLength + kUdpHeader) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> udp = ip.subspan(headerLength);
    const std::size_t udpLength = Read16(udp, 4);
    // The subtraction cannot wrap, since totalLength was found to be at least headerLength + 8.
    if (udpLength < kUdpHeader || udpLength > totalLength - headerLength) {
        return std::nullopt;
    }
    UdpFrame datagram;
    std::copy_n(frame.begin(), 6, datagram.destinationMac.begin());
    datagram.sourceIp = ReadAddress(ip, 12);
    datagram.destinationIp = ReadAddress(ip, 16);
    datagram.sourcePort = Read16(udp, 0);
    datagram.destinationPort = Read16(udp, 2);
    datagram.payload = udp.subspan(kUdpHeader, udpLength - kUdpHeader);
    return datagram;
}
