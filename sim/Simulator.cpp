#include "sim/Simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Ipv4Text.h"
#include "base/WakeSources.h"
#include "sim/CardBehaviour.h"
#include "sim/EthernetFrame.h"
#include "sim/HostileReply.h"

namespace {

// A flood goes out at up to 20,000 datagrams a second: no faster than a reader keeps
// up with, so that it sees them all rather than the kernel dropping most.
constexpr int kFloodBatch = 200;
constexpr std::chrono::milliseconds kFloodPause{10};
// The wait's tag of the link layer; a port's is the port.
constexpr std::uint64_t kLinkEvent = std::uint64_t{1} << 32;
constexpr std::uint32_t kBroadcastAll = 0xFFFFFFFFu;

}  // namespace

CardSimulator::CardSimulator(std::vector<SimCard> cards, RequestLog& log)
    : m_cards(std::move(cards)), m_log(log) {}

bool CardSimulator::OpenPort(std::uint16_t port, std::string& error) {
    const int socket = m_served.Open(port, error);
    if (socket < 0) {
        return false;
    }
    m_ports[port].socket = socket;
    return true;
}

bool CardSimulator::Bind(std::string& error) {
    m_byAddress.reserve(m_cards.size());
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const SimCard& card = m_cards[i];
        m_byAddress.emplace(Key(card.ip, card.port), i);
        m_byIp.emplace(card.ip, i);
        if (m_ports.count(card.port) == 0 && !OpenPort(card.port, error)) {
            return false;
        }
        m_ports[card.port].cards.push_back(i);
        // A port the card's replies leave from, which no card listens on.
        if (card.replyPort != 0 && m_ports.count(card.replyPort) == 0 &&
            !OpenPort(card.replyPort, error)) {
            return false;
        }
    }
    std::string linkError;
    if (!m_link.Open(linkError)) {
        std::fprintf(stderr, "lumochron-sim: the cards share this host's hardware addresses: %s\n",
                     linkError.c_str());
        return true;
    }
    if (!m_served.Watch(m_link.Socket(), kLinkEvent)) {
        error = std::string("cannot wait on the link layer: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool CardSimulator::Run(const WakeSources& wake,
                        std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (true) {
        int timeoutMs = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return true;
            }
            timeoutMs = static_cast<int>(std::min<long long>(left.count(), 60000));
        }
        for (const auto next : {SendFloods(), SendHeldArpAnswers()}) {
            if (next) {
                timeoutMs = timeoutMs < 0 ? static_cast<int>(next->count())
                                          : std::min(timeoutMs, static_cast<int>(next->count()));
            }
        }
        const ServedPorts::Woken woken = m_served.Wait(wake, timeoutMs);
        if (woken.failed) {
            return false;
        }
        if (woken.stop) {
            return true;
        }
        for (const std::uint64_t tag : woken.ready) {
            if (tag == kLinkEvent) {
                DrainLink();
            } else {
                Drain(static_cast<std::uint16_t>(tag));
            }
        }
    }
}

void CardSimulator::Drain(std::uint16_t port) {
    const int socket = m_ports[port].socket;
    // Room for one byte more than the largest frame, to notice oversize datagrams.
    std::uint8_t datagram[kFrameBufferSize + 1];
    while (const auto arrival = m_served.Receive(socket, datagram, sizeof datagram)) {
        Receive(port, datagram, arrival->length, arrival->destination, arrival->sender,
                arrival->arrivalUs);
    }
}

void CardSimulator::DrainLink() {
    while (const auto arrival = m_link.Receive()) {
        if (const auto request = ParseArpRequest(arrival->bytes)) {
            const auto found = m_byIp.find(request->targetIp);
            const auto card = found == m_byIp.end()
                                  ? m_cards.end()
                                  : m_cards.begin() + static_cast<std::ptrdiff_t>(found->second);
            if (card != m_cards.end() && card->arpDelayMs > 0) {
                // All delays are alike in practice, so the queue stays in order of due.
                m_heldArpAnswers.push_back(
                    {std::chrono::steady_clock::now() + std::chrono::milliseconds(card->arpDelayMs),
                     *request, card->mac, arrival->interfaceIndex});
            } else if (card != m_cards.end()) {
                m_link.Answer(*request, card->mac, arrival->interfaceIndex);
            }
        } else if (const auto datagram = ParseUdpFrame(arrival->bytes)) {
            const auto card =
                m_byAddress.find(Key(datagram->destinationIp, datagram->destinationPort));
            if (card == m_byAddress.end() ||
                m_cards[card->second].mac != datagram->destinationMac) {
                continue;
            }
            const DatagramPeer sender{datagram->sourceIp, datagram->sourcePort};
            Receive(datagram->destinationPort, datagram->payload.data(),
                    static_cast<long>(datagram->payload.size()), datagram->destinationIp, sender,
                    arrival->arrivalUs);
        }
    }
}

void CardSimulator::Receive(std::uint16_t port, const std::uint8_t* datagram, long length,
                            std::uint32_t destination, DatagramPeer sender,
                            std::int64_t arrivalUs) {
    std::vector<std::size_t> targets;
    bool broadcast = false;
    if (const auto it = m_byAddress.find(Key(destination, port)); it != m_byAddress.end()) {
        targets.push_back(it->second);
    } else {
        broadcast = true;
        for (std::size_t index : m_ports[port].cards) {
            const SimCard& card = m_cards[index];
            if (card.takesBroadcast &&
                (destination == kBroadcastAll || destination == (card.ip | ~card.mask))) {
                targets.push_back(index);
            }
        }
    }
    if (targets.empty()) {
        return;
    }

    FrameBuffer frame{};
    int payloadLength = -1;
    if (length > 0 && length <= kFrameBufferSize) {
        std::memcpy(frame.data(), datagram, static_cast<std::size_t>(length));
        payloadLength = CheckFrame(frame, kMaxPayload);
    }
    for (std::size_t index : targets) {
        if (payloadLength <= 0) {
            m_log.BadFrame(arrivalUs, m_cards[index].ip, broadcast, length);
            continue;
        }
        m_log.Request(arrivalUs, m_cards[index].ip, broadcast, frame.data() + kPayloadOffset,
                      payloadLength);
        Serve(index, broadcast, frame.data() + kPayloadOffset, payloadLength, sender);
    }
}

void CardSimulator::Serve(std::size_t index, bool broadcast, const std::uint8_t* payload,
                          int payloadLength, DatagramPeer sender) {
    SimCard& card = m_cards[index];
    const std::uint32_t ip = card.ip;
    const std::uint16_t port = card.port;
    const std::vector<std::uint8_t> reply = AnswerRequest(card, payload, payloadLength, broadcast);
    // The reply leaves from where the request arrived, also when it moved the card,
    // unless the card's replies come from another address or port.
    if (!reply.empty()) {
        DatagramPeer destination = sender;
        if (card.replyTo != 0) {
            destination.ip = card.replyTo;
        }
        const std::uint32_t fromIp = card.replyFrom != 0 ? card.replyFrom : ip;
        const std::uint16_t fromPort = card.replyPort != 0 ? card.replyPort : port;
        const HostileReply hostile(card.mode);
        if (const auto junk = hostile.Forerunner(reply)) {
            Send(fromIp, fromPort, *junk, destination);
        }
        Send(fromIp, fromPort, reply, destination);
        if (card.twin) {
            Send(fromIp, fromPort, reply, destination);
        }
        if (const int copies = hostile.Copies(); copies > 1) {
            if (m_floods.empty()) {
                m_nextFloodBatch = std::chrono::steady_clock::now() + kFloodPause;
            }
            m_floods.push_back({fromIp, fromPort, reply, destination, copies - 1});
        }
    }
    if (card.ip != ip || card.port != port) {
        MoveCard(index, ip, port);
    }
}

void CardSimulator::Send(std::uint32_t ip, std::uint16_t port,
                         const std::vector<std::uint8_t>& frame, DatagramPeer sender) {
    m_served.Send(m_ports[port].socket, ip, frame.data(), frame.size(), sender);
}

std::optional<std::chrono::milliseconds> CardSimulator::SendFloods() {
    if (m_floods.empty()) {
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextFloodBatch) {
        for (Flood& flood : m_floods) {
            for (int i = 0; i < kFloodBatch && flood.left > 0; ++i, --flood.left) {
                Send(flood.ip, flood.port, flood.reply, flood.destination);
            }
        }
        std::erase_if(m_floods, [](const Flood& flood) { return flood.left == 0; });
        m_nextFloodBatch = now + kFloodPause;
    }
    if (m_floods.empty()) {
        return std::nullopt;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(m_nextFloodBatch - now);
}

std::optional<std::chrono::milliseconds> CardSimulator::SendHeldArpAnswers() {
    const auto now = std::chrono::steady_clock::now();
    while (!m_heldArpAnswers.empty() && m_heldArpAnswers.front().due <= now) {
        const HeldArpAnswer& held = m_heldArpAnswers.front();
        m_link.Answer(held.request, held.mac, held.interfaceIndex);
        m_heldArpAnswers.pop_front();
    }
    if (m_heldArpAnswers.empty()) {
        return std::nullopt;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(m_heldArpAnswers.front().due - now);
}

void CardSimulator::MoveCard(std::size_t index, std::uint32_t oldIp, std::uint16_t oldPort) {
    const SimCard& card = m_cards[index];
    m_byAddress.erase(Key(oldIp, oldPort));
    if (const auto byIp = m_byIp.find(oldIp); byIp != m_byIp.end() && byIp->second == index) {
        m_byIp.erase(byIp);
        // Another card at the old address (on another port) answers for it now.
        for (std::size_t other = 0; other < m_cards.size(); ++other) {
            if (m_cards[other].ip == oldIp) {
                m_byIp.emplace(oldIp, other);
                break;
            }
        }
    }
    m_byIp.emplace(card.ip, index);
    if (card.port != oldPort) {
        std::string error;
        if (m_ports.count(card.port) == 0 && !OpenPort(card.port, error)) {
            std::fprintf(stderr, "lumochron-sim: card %s: %s\n", Ipv4Text(card.ip).c_str(),
                         error.c_str());
        }
        auto& old = m_ports[oldPort].cards;
        old.erase(std::find(old.begin(), old.end(), index));
        m_ports[card.port].cards.push_back(index);
    }
    m_byAddress[Key(card.ip, card.port)] = index;
}
