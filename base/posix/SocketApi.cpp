/*
 * Carries out UDP socket calls on Linux through one shared object that lives as long as the
 * process. Addresses pass through in network byte order, while ports are in host order and are
 * converted at the system call. Sending and receiving start over when a signal interrupts them.
 * Probing a neighbour takes two steps: an empty datagram makes the kernel resolve the address, and
 * a later dump of its neighbour table over netlink shows whether it did. Only the probing socket
 * is kept between calls, under a mutex.
 */
#include "base/SocketApi.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "base/posix/SendSource.h"

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

bool SetIntOption(int socket, int name, int value) {
    return setsockopt(socket, SOL_SOCKET, name, &value, sizeof value) == 0;
}

// Splits the milliseconds as timeval wants them: 1500 becomes 1 s and 500000 us. To the kernel 0
// means no timeout at all, so calls then block without end.
bool SetTimeout(int socket, int name, int milliseconds) {
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt(socket, SOL_SOCKET, name, &timeout, sizeof timeout) == 0;
}

// The states of an entry with a hardware address a datagram leaves by at once (the
// kernel's NUD_VALID, which its headers keep to themselves).
constexpr unsigned kNeighbourKnown =
    NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY;

// The state of every IPv4 entry of the system's neighbour tables, by address; one
// address on several interfaces counts as resolved when it is on any. False when the
// tables could not be read.
bool ReadNeighbourTable(std::unordered_map<std::uint32_t, SocketApi::Neighbour>& table) {
    const int link = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (link < 0) {
        return false;
    }
    struct {
        nlmsghdr header;
        ndmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ndm_family = AF_INET;
    // done briefly holds whether the request went out whole; a short or refused send skips the
    // loop and returns false.
    bool done = send(link, &request, sizeof request, 0) == static_cast<ssize_t>(sizeof request);
    bool failed = !done;
    done = false;
    std::vector<std::uint8_t> buffer(64 * 1024);  // as aligned as a message header
    // The kernel answers a dump with a run of messages that may take several reads, and only
    // NLMSG_DONE tells that the table is whole. Entries read before a failure stay in table, so
    // the result has to be checked first.
    while (!done && !failed) {
        const ssize_t length = recv(link, buffer.data(), buffer.size(), 0);
        if (length <= 0) {
            failed = !(length < 0 && errno == EINTR);
            continue;
        }
        auto left = static_cast<std::uint32_t>(length);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (header->nlmsg_type == NLMSG_ERROR) {
                failed = true;
                break;
            }
            if (header->nlmsg_type != RTM_NEWNEIGH) {
                continue;
            }
            const auto* entry = static_cast<const ndmsg*>(NLMSG_DATA(header));
            // RTM_PAYLOAD and RTM_RTA are made for rtmsg, yet they fit an ndmsg too because both
            // structures take 12 bytes.
            int attributesLeft = static_cast<int>(RTM_PAYLOAD(header));
            for (auto* attribute = RTM_RTA(entry); RTA_OK(attribute, attributesLeft);
                 attribute = RTA_NEXT(attribute, attributesLeft)) {
                if (attribute->rta_type != NDA_DST || RTA_PAYLOAD(attribute) != 4) {
                    continue;
                }
                std::uint32_t address = 0;
                std::memcpy(&address, RTA_DATA(attribute), sizeof address);
                const bool known = (entry->ndm_state & kNeighbourKnown) != 0;
                auto [it, added] = table.emplace(address, known ? SocketApi::Neighbour::Resolved
                                                                : SocketApi::Neighbour::Unresolved);
                // A further entry for the same address may raise the state to Resolved but never
                // lowers it, so the order of the entries does not matter.
                if (!added && known) {
                    it->second = SocketApi::Neighbour::Resolved;
                }
            }
        }
    }
    close(link);
    return done;
}

class PosixSocketApi : public SocketApi {
public:
    int Open() override { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP); }

    bool SetOption(int socket, Option option, int value) override {
        switch (option) {
            case Option::Broadcast:
                return SetIntOption(socket, SO_BROADCAST, value);
            case Option::ReceiveTimeoutMs:
                return SetTimeout(socket, SO_RCVTIMEO, value);
            case Option::SendTimeoutMs:
                return SetTimeout(socket, SO_SNDTIMEO, value);
            case Option::ReceiveBuffer:
                return SetIntOption(socket, SO_RCVBUF, value);
            // Goes past the system's rmem_max limit but needs CAP_NET_ADMIN; without it the call
            // is refused and the result is false.
            case Option::ReceiveBufferForce:
                return SetIntOption(socket, SO_RCVBUFFORCE, value);
            case Option::SendBuffer:
                return SetIntOption(socket, SO_SNDBUF, value);
        }
        return false;
    }

    bool Bind(int socket, std::uint32_t address, std::uint16_t port) override {
        const sockaddr_in local = MakeAddress(address, port);
        return bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }

    // Binds to every local address and leaves the list unused; SendTo can name the source for each
    // datagram instead.
    bool BindSources(int socket, const std::vector<std::uint32_t>&, std::uint16_t port) override {
        return Bind(socket, INADDR_ANY, port);
    }

    long SendTo(int socket, const std::uint8_t* data, std::size_t length, std::uint32_t address,
                std::uint16_t port, std::uint32_t source) override {
        sockaddr_in destination = MakeAddress(address, port);
        iovec part{const_cast<std::uint8_t*>(data), length};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Declared outside the branch so that it still exists when sendmsg runs. With a source of
        // 0 the sender's address follows from the socket's binding and the route.
        SendSourceControl control;
        if (source != 0) {
            SetSendSource(message, control, source);
        }
        ssize_t sent;
        do {
            sent = sendmsg(socket, &message, 0);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    // The result can exceed capacity: a 60-byte datagram read into 48 bytes returns 60 with only
    // 48 stored, so a caller has to compare the two before using the buffer. On failure from and
    // fromPort stay as they were.
    long ReceiveFrom(int socket, std::uint8_t* buffer, std::size_t capacity, std::uint32_t* from,
                     std::uint16_t* fromPort) override {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        ssize_t received;
        do {
            // recvfrom overwrites the length, so each try sets it afresh.
            senderLength = sizeof sender;
            // MSG_TRUNC gives the datagram's real length, so one that did not fit shows.
            received = recvfrom(socket, buffer, capacity, MSG_TRUNC,
                                reinterpret_cast<sockaddr*>(&sender), &senderLength);
        } while (received < 0 && errno == EINTR);
        if (received < 0) {
            return -1;
        }
        if (from != nullptr) {
            *from = sender.sin_addr.s_addr;
        }
        if (fromPort != nullptr) {
            *fromPort = ntohs(sender.sin_port);
        }
        return received;
    }

    // On Linux the shutdown wakes a thread blocked in a receive on this socket, even an
    // unconnected one; close alone would leave it waiting.
    void Close(int socket) override {
        shutdown(socket, SHUT_RDWR);
        close(socket);
    }

    bool Solicit(std::uint32_t address) override {
        const sockaddr_in destination = MakeAddress(address, kDiscardPort);
        std::lock_guard lock(m_solicitMutex);
        // A full send buffer on the first try leads to a new socket and a second try. If that
        // fails the same way, its socket is closed too and the next call opens another.
        for (int tries = 0; tries < 2; ++tries) {
            if (m_solicitor < 0) {
                m_solicitor = Open();
            }
            if (m_solicitor < 0) {
                return false;
            }
            if (sendto(m_solicitor, nullptr, 0, MSG_DONTWAIT,
                       reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0) {
                return true;
            }
            if (errno != EAGAIN && errno != ENOBUFS) {
                return false;
            }
            // The datagrams that wait for their neighbours count against the socket's
            // send buffer, a few hundred of them fill it; they leave as well from a
            // socket that is closed, so a fresh one takes the next.
            close(m_solicitor);
            m_solicitor = -1;
        }
        return false;
    }

    // The states stand in the order of addresses, duplicates included. An address missing from the
    // table stays Unknown, as do all of them when the table cannot be read.
    std::vector<Neighbour> Neighbours(std::span<const std::uint32_t> addresses) override {
        std::unordered_map<std::uint32_t, Neighbour> table;
        table.reserve(addresses.size());
        std::vector<Neighbour> states(addresses.size(), Neighbour::Unknown);
        if (!ReadNeighbourTable(table)) {
            return states;
        }
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (const auto it = table.find(addresses[i]); it != table.end()) {
                states[i] = it->second;
            }
        }
        return states;
    }

private:
    std::mutex m_solicitMutex;
    int m_solicitor = -1;  // the socket Solicit sends from
};

}  // namespace

SocketApi& SocketApi::System() {
    // Never destroyed: correction workers may still be sending while the process exits.
    static PosixSocketApi* const sockets = new PosixSocketApi;
    return *sockets;
}
