/*
 * Serves several UDP ports from one epoll instance. Open binds a non-blocking socket per port and
 * registers it with the port number as its tag; Wait adds the stop handle on its first call and
 * returns the tags that are ready. Receive can then be repeated on a socket until it yields
 * nothing, and the destination address it reports can serve as the source given to Send. Addresses
 * stay in network byte order, while ports are converted to and from host order. The destructor
 * closes the sockets and the epoll descriptor.
 */
#include "base/ServedPorts.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/WakeSources.h"
#include "base/posix/ArrivalTime.h"
#include "base/posix/SendSource.h"

namespace {

constexpr int kServedBuffer = 8 * 1024 * 1024;
constexpr int kServedSendWaitMs = 100;
// The epoll data of the stop signals; a socket's is its tag.
constexpr std::uint64_t kStopTag = ~std::uint64_t{0};

// A large buffer, past the system limit when we are allowed to.
void WidenServedBuffer(int socket, int forceOption, int option) {
    // The forced options need the CAP_NET_ADMIN privilege; without it the plain option is used,
    // which the kernel caps at its limit.
    if (setsockopt(socket, SOL_SOCKET, forceOption, &kServedBuffer, sizeof kServedBuffer) != 0) {
        setsockopt(socket, SOL_SOCKET, option, &kServedBuffer, sizeof kServedBuffer);
    }
}

}  // namespace

ServedPorts::ServedPorts() : m_waiter(epoll_create1(EPOLL_CLOEXEC)) {}

ServedPorts::~ServedPorts() {
    for (const Port& port : m_ports) {
        close(port.socket);
    }
    if (m_waiter >= 0) {
        close(static_cast<int>(m_waiter));
    }
}

bool ServedPorts::Watch(int descriptor, std::uint64_t tag) {
    epoll_event event{};
    // Level-triggered: a socket with datagrams left unread is reported again by the next Wait.
    event.events = EPOLLIN;
    event.data.u64 = tag;
    return epoll_ctl(static_cast<int>(m_waiter), EPOLL_CTL_ADD, descriptor, &event) == 0;
}

int ServedPorts::Open(std::uint16_t port, std::string& error) {
    if (m_waiter < 0) {
        error = std::string("epoll_create1: ") + std::strerror(errno);
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // Recorded before the remaining steps, so the destructor also closes a socket whose bind or
    // watch fails.
    m_ports.push_back({fd, port, {}});
    const int on = 1;
    // Lets Receive learn the address each datagram was sent to, which a socket bound to INADDR_ANY
    // does not otherwise tell.
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    WidenServedBuffer(fd, SO_RCVBUFFORCE, SO_RCVBUF);
    WidenServedBuffer(fd, SO_SNDBUFFORCE, SO_SNDBUF);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot bind UDP port " + std::to_string(port) + ": " + std::strerror(errno);
        return -1;
    }
    // A port number is at most 65535, so this tag cannot equal kStopTag.
    if (!Watch(fd, port)) {
        error = std::string("epoll_ctl: ") + std::strerror(errno);
        return -1;
    }
    return fd;
}

std::optional<ServedPorts::Arrival> ServedPorts::Receive(int socket, std::uint8_t* buffer,
                                                         std::size_t capacity) {
    alignas(cmsghdr) char control[256];
    sockaddr_in sender{};
    iovec part{buffer, capacity};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // With MSG_TRUNC the result is the datagram's real size, also when it did not fit.
    const long length = recvmsg(socket, &message, MSG_TRUNC);
    if (length < 0) {
        return std::nullopt;  // EAGAIN: drained; anything else: nothing more to read now
    }
    Arrival arrival;
    // This may exceed capacity: a 2000-byte datagram in a 1500-byte buffer gives 2000 with 1500
    // bytes stored, so compare the two before reading the buffer.
    arrival.length = length;
    arrival.sender = {sender.sin_addr.s_addr, ntohs(sender.sin_port)};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info{};
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            arrival.destination = info.ipi_addr.s_addr;
        }
    }
    arrival.arrivalUs = ArrivalTimeUs(message);
    return arrival;
}

void ServedPorts::Send(int socket, std::uint32_t source, const std::uint8_t* data,
                       std::size_t length, DatagramPeer destination) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination.ip;
    to.sin_port = htons(destination.port);
    // iovec has no const form; sendmsg only reads the data.
    iovec part{const_cast<std::uint8_t*>(data), length};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    SendSourceControl control;
    SetSendSource(message, control, source);
    // A full send buffer gets one wait of up to 100 ms and one more try; after that, or on another
    // error, the datagram is dropped without a report.
    if (sendmsg(socket, &message, 0) < 0 && errno == EAGAIN) {
        pollfd writable{socket, POLLOUT, 0};
        if (poll(&writable, 1, kServedSendWaitMs) == 1) {
            sendmsg(socket, &message, 0);
        }
    }
}

ServedPorts::Woken ServedPorts::Wait(const WakeSources& wake, int timeoutMs) {
    Woken woken;
    // Registered once; a failed attempt leaves the flag false, so the next Wait tries again.
    if (!m_stopWatched) {
        m_stopWatched = Watch(static_cast<int>(wake.StopHandle()), kStopTag);
        if (!m_stopWatched) {
            woken.failed = true;
            return woken;
        }
    }
    epoll_event events[16];
    // At most 16 events are taken per call; further ready sockets come with later calls.
    const int count = epoll_wait(static_cast<int>(m_waiter), events, 16, timeoutMs);
    if (count < 0) {
        // An interrupting signal is not a failure: the result is then empty, as after a time-out.
        woken.failed = errno != EINTR;
        return woken;
    }
    for (int i = 0; i < count; ++i) {
        // A copy: epoll_event is packed, and its data is not aligned for a reference.
        const std::uint64_t tag = events[i].data.u64;
        if (tag == kStopTag) {
            woken.stop = true;
        } else {
            woken.ready.push_back(tag);
        }
    }
    return woken;
}
