#include "sim/Simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Ipv4Text.h"
#include "base/posix/SendSource.h"
#include "sim/ArrivalTime.h"
#include "sim/CardBehaviour.h"
#include "sim/EthernetFrame.h"
#include "sim/HostileReply.h"

namespace {

constexpr int kSocketBuffer = 8 * 1024 * 1024;
// Longest wait for room to send one reply. The whole loop stands still meanwhile, for the other
// cards too.
constexpr int kSendWaitMs = 100;
// A flood goes out at up to 20,000 datagrams a second: no faster than a reader keeps
// up with, so that it sees them all rather than the kernel dropping most.
constexpr int kFloodBatch = 200;
constexpr std::chrono::milliseconds kFloodPause{10};
// The epoll data of the signal and the link layer; a port's is the port.
constexpr std::uint64_t kSignalEvent = ~std::uint64_t{0};
// Both values lie far above 65535, so no port can be mistaken for them.
constexpr std::uint64_t kLinkEvent = kSignalEvent - 1;

// A large buffer, past the system limit when we are allowed to.
void WidenBuffer(int socket, int forceOption, int option) {
    // The force options need a network administration privilege; the plain ones are cut to the
    // system limit. A failure of both is ignored, since a smaller buffer only loses datagrams
    // sooner.
    if (setsockopt(socket, SOL_SOCKET, forceOption, &kSocketBuffer, sizeof kSocketBuffer) != 0) {
        setsockopt(socket, SOL_SOCKET, option, &kSocketBuffer, sizeof kSocketBuffer);
    }
}

}  // namespace

CardSimulator::CardSimulator(std::vector<SimCard> cards, RequestLog& log)
    : m_cards(std::move(cards)), m_log(log) {}

// Needs m_epoll to be open. The socket belongs to a local object until the last step, so a failure
// on the way leaves no entry in m_ports.
bool CardSimulator::OpenPort(std::uint16_t port, std::string& error) {
    FileDescriptor socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int fd = socketFd.Get();
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    // The socket is bound to all addresses, so only the packet information tells Drain which card
    // a datagram was meant for. The timestamp is the kernel's arrival time, which does not include
    // the wait in the queue. Without SO_BROADCAST a reply to a broadcast address in replyTo would
    // be refused.
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    WidenBuffer(fd, SO_RCVBUFFORCE, SO_RCVBUF);
    WidenBuffer(fd, SO_SNDBUFFORCE, SO_SNDBUF);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    // One socket serves all cards on the port and also receives broadcasts, which a socket bound
    // to a single card's address would not.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot bind UDP port " + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = port;
    if (epoll_ctl(m_epoll.Get(), EPOLL_CTL_ADD, fd, &event) != 0) {
        error = std::string("epoll_ctl: ") + std::strerror(errno);
        return false;
    }
    // Moving the object keeps the descriptor number, so the epoll registration made above still
    // holds.
    m_ports[port].socket = std::move(socketFd);
    return true;
}

bool CardSimulator::Bind(std::string& error) {
    m_epoll = FileDescriptor(epoll_create1(EPOLL_CLOEXEC));
    if (m_epoll.Get() < 0) {
        error = std::string("epoll_create1: ") + std::strerror(errno);
        return false;
    }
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
    // Room for the requests of a whole subnet resolving its cards at once.
    WidenBuffer(m_link.Socket(), SO_RCVBUFFORCE, SO_RCVBUF);
    WidenBuffer(m_link.Socket(), SO_SNDBUFFORCE, SO_SNDBUF);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kLinkEvent;
    if (epoll_ctl(m_epoll.Get(), EPOLL_CTL_ADD, m_link.Socket(), &event) != 0) {
        error = std::string("epoll_ctl: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool CardSimulator::Run(int signalFd,
                        std::optional<std::chrono::steady_clock::time_point> deadline) {
    epoll_event signalEvent{};
    signalEvent.events = EPOLLIN;
    signalEvent.data.u64 = kSignalEvent;
    if (epoll_ctl(m_epoll.Get(), EPOLL_CTL_ADD, signalFd, &signalEvent) != 0) {
        return false;
    }
    epoll_event events[16];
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
        const int count = epoll_wait(m_epoll.Get(), events, 16, timeoutMs);
        if (count < 0 && errno != EINTR) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == kSignalEvent) {
                return true;
            }
            if (events[i].data.u64 == kLinkEvent) {
                DrainLink();
            } else {
                Drain(static_cast<std::uint16_t>(events[i].data.u64));
            }
        }
    }
}

void CardSimulator::Drain(std::uint16_t port) {
    // Fetched once for the whole loop: a request may move a card and add ports, but the socket of
    // the port it leaves stays open.
    const int fd = m_ports[port].socket.Get();
    // Room for one byte more than the largest frame, to notice oversize datagrams.
    std::uint8_t datagram[kFrameBufferSize + 1];
    alignas(cmsghdr) char control[256];
    while (true) {
        // Set up anew for each datagram, because recvmsg overwrites the name and control lengths
        // with what it received.
        sockaddr_in sender{};
        iovec part{datagram, sizeof datagram};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // With MSG_TRUNC the result is the datagram's real size, also when it did not fit.
        const long length = recvmsg(fd, &message, MSG_TRUNC);
        if (length < 0) {
            return;  // EAGAIN: drained; anything else: nothing more to read now
        }
        std::uint32_t destination = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                // The address in the datagram's header, not the local address in ipi_spec_dst: for
                // a broadcast the two differ, and Receive must see the broadcast address.
                destination = info.ipi_addr.s_addr;
            }
        }
        const std::int64_t arrivalUs = ArrivalTimeUs(message);
        Receive(port, datagram, length, destination, sender, arrivalUs);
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
            sockaddr_in sender{};
            sender.sin_family = AF_INET;
            sender.sin_addr.s_addr = datagram->sourceIp;
            sender.sin_port = htons(datagram->sourcePort);
            Receive(datagram->destinationPort, datagram->payload.data(),
                    static_cast<long>(datagram->payload.size()), datagram->destinationIp, sender,
                    arrival->arrivalUs);
        }
    }
}

void CardSimulator::Receive(std::uint16_t port, const std::uint8_t* datagram, long length,
                            std::uint32_t destination, const sockaddr_in& sender,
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
                (destination == INADDR_BROADCAST || destination == (card.ip | ~card.mask))) {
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
                          int payloadLength, const sockaddr_in& sender) {
    SimCard& card = m_cards[index];
    const std::uint32_t ip = card.ip;
    const std::uint16_t port = card.port;
    const std::vector<std::uint8_t> reply = AnswerRequest(card, payload, payloadLength, broadcast);
    // The reply leaves from where the request arrived, also when it moved the card,
    // unless the card's replies come from another address or port.
    if (!reply.empty()) {
        sockaddr_in destination = sender;
        if (card.replyTo != 0) {
            destination.sin_addr.s_addr = card.replyTo;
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

// Here sender is the address the frame goes to. The casts only satisfy msghdr, whose pointers are
// not const; sendmsg does not write through them.
void CardSimulator::Send(std::uint32_t ip, std::uint16_t port,
                         const std::vector<std::uint8_t>& frame, const sockaddr_in& sender) {
    iovec part{const_cast<std::uint8_t*>(frame.data()), frame.size()};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in*>(&sender);
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    SendSourceControl control;
    // Makes the reply leave from the card's address; the socket is bound to all addresses, so the
    // kernel would otherwise choose one itself.
    SetSendSource(message, control, ip);

    const int fd = m_ports[port].socket.Get();
    // A full send buffer gets one wait and one more try. After that, or on any other error, the
    // reply is lost without a message, as UDP allows.
    if (sendmsg(fd, &message, 0) < 0 && errno == EAGAIN) {
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, kSendWaitMs) == 1) {
            sendmsg(fd, &message, 0);
        }
    }
}

// Returns the time until the next batch, or nothing when no flood is left, so that Run can wait
// without a limit.
std::optional<std::chrono::milliseconds> CardSimulator::SendFloods() {
    if (m_floods.empty()) {
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextFloodBatch) {
        for (Flood& flood : m_floods) {
            // The batch size counts for each flood on its own: with 450 copies left one sends 200,
            // 200 and 50 in three rounds, and two floods together send twice as fast.
            for (int i = 0; i < kFloodBatch && flood.left > 0; ++i, --flood.left) {
                Send(flood.ip, flood.port, flood.reply, flood.destination);
            }
        }
        std::erase_if(m_floods, [](const Flood& flood) { return flood.left == 0; });
        // Counted from now, not from the time the batch was due, so a late batch is not made up
        // for by a burst.
        m_nextFloodBatch = now + kFloodPause;
    }
    if (m_floods.empty()) {
        return std::nullopt;
    }
    // Rounded up, since a remainder below 1 ms would otherwise become a timeout of 0 and keep the
    // loop spinning.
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
