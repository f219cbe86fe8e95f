/*
 * Plays the card's side of the protocol: the first payload byte picks the command, and the card's
 * mode and the request's length decide between status 00, status 01 and silence. Reply bodies go
 * through Framed, which wraps them in a frame and passes that to HostileReply. The card is both
 * input and state here, so a request can change how the next one is answered.
 */
#include "sim/CardBehaviour.h"

#include <cstring>

#include "link/Frame.h"
#include "link/Protocol.h"
#include "sim/HostileReply.h"

namespace {

constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusRefused = 0x01;
constexpr int kSetNetRequestSize = 1 + 17;

std::array<std::uint8_t, 4> Quad(std::uint32_t address) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &address, 4);
    return bytes;
}

std::uint32_t FromQuad(const std::array<std::uint8_t, 4>& bytes) {
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.data(), 4);
    return address;
}

NetParam CardNetParam(const SimCard& card) {
    NetParam parameters;
    parameters.ipAddress = Quad(card.ip);
    parameters.udpPort = card.port;
    parameters.subnetMask = Quad(card.mask);
    parameters.gateway = Quad(card.gateway);
    parameters.cardAddress = card.cardAddress;
    parameters.baudFlag = card.baudFlag;
    return parameters;
}

void TakeNetParam(SimCard& card, const NetParam& parameters) {
    card.ip = FromQuad(parameters.ipAddress);
    card.port = parameters.udpPort;
    card.mask = FromQuad(parameters.subnetMask);
    card.gateway = FromQuad(parameters.gateway);
    card.cardAddress = parameters.cardAddress;
    card.baudFlag = parameters.baudFlag;
}

std::vector<std::uint8_t> Framed(const SimCard& card, const std::uint8_t* body, int length) {
    FrameBuffer frame;
    const int frameLength = BuildFrame(frame, body, length, card.cardAddress, kPcAddress);
    // Only the first frameLength bytes of the buffer belong to the frame, so the rest is left
    // behind.
    return HostileReply(card.mode).Datagram(
        std::vector<std::uint8_t>(frame.begin(), frame.begin() + frameLength));
}

}  // namespace

std::vector<std::uint8_t> AnswerRequest(SimCard& card, const std::uint8_t* payload, int length,
                                        bool broadcast) {
    // Comes before payload[0] is read, and before the drop count, so an empty request uses up none
    // of it.
    if (length <= 0 || card.mode == CardMode::Silent) {
        return {};
    }
    // With a count of 2, two requests take it to 1 and 0 unanswered; the third passes on and gets
    // status 00.
    if (card.mode == CardMode::Drop && card.dropCount > 0) {
        --card.dropCount;
        return {};
    }
    const std::uint8_t status = card.mode == CardMode::Refuse ? kStatusRefused : kStatusOk;
    switch (payload[0]) {
        case CMD_HANDSHAKE: {
            const std::uint8_t reply[2] = {CMD_HANDSHAKE, status};
            return Framed(card, reply, 2);
        }
        case CMD_QUERY: {
            std::uint8_t reply[kQueryReplySize] = {CMD_QUERY, status,
                                                   static_cast<std::uint8_t>(card.typeCode),
                                                   static_cast<std::uint8_t>(card.typeCode >> 8)};
            const auto parameters = CardNetParam(card).Encode();
            // The type code, low byte first, fills the first two of the 15 bytes after command and
            // status; the others stay zero, and the parameters start at offset 17.
            std::memcpy(reply + 2 + 15, parameters.data(), parameters.size());
            return Framed(card, reply, kQueryReplySize);
        }
        case CMD_SET_NET: {
            // A wrong length is refused in every answering mode and never reaches Decode, which
            // reads from payload + 1.
            const bool wellFormed = length == kSetNetRequestSize;
            const std::uint8_t reply[2] = {CMD_SET_NET, wellFormed ? status : kStatusRefused};
            auto frame = Framed(card, reply, 2);
            if (wellFormed && status == kStatusOk) {
                TakeNetParam(card, NetParam::Decode(payload + 1));
            }
            return frame;
        }
        case CMD_SET_TIME: {
            if (broadcast) {
                return {};
            }
            // The time itself is not looked at: the length and the mode alone settle the status.
            const bool wellFormed = length == kSetTimeBodySize;
            const std::uint8_t reply[2] = {CMD_SET_TIME, wellFormed ? status : kStatusRefused};
            return Framed(card, reply, 2);
        }
        default:
            return {};  // cards ignore commands they do not know
    }
}
