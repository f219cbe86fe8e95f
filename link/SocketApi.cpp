/*
 * Carries out the SocketApi operations for IPv4 UDP with the system's own socket calls. Open gives
 * a plain descriptor, which the caller passes to the other calls and ends with Close. The object
 * keeps no state between calls, so one instance can serve every port. Open, SendTo and ReceiveFrom
 * tell of failure by a negative number, SetOption and Bind by false.
 */
#include "link/SocketApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "link/SendSource.h"

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // Only the port is converted: 5005 is 0x138D and goes out as the bytes 13 8D. The address is
    // in network byte order already, and swapping it here would reverse it.
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

bool SetIntOption(int socket, int name, int value) {
    return setsockopt(socket, SOL_SOCKET, name, &value, sizeof value) == 0;
}

bool SetTimeout(int socket, int name, int milliseconds) {
    timeval timeout{};
    // tv_usec must stay below one second, hence the split: 1500 ms becomes 1 s and 500000 us. Zero
    // means no time-out at all, so a call would then block without limit.
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return setsockopt(socket, SOL_SOCKET, name, &timeout, sizeof timeout) == 0;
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
            case Option::ReceiveBufferForce:
                // Goes past the system's rmem_max limit, but needs the CAP_NET_ADMIN capability;
                // without it the result is false.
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

    long SendTo(int socket, const std::uint8_t* data, std::size_t length, std::uint32_t address,
                std::uint16_t port, std::uint32_t source) override {
        sockaddr_in destination = MakeAddress(address, port);
        iovec part{const_cast<std::uint8_t*>(data), length};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Declared outside the if so that it still exists when sendmsg reads the message.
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

    long ReceiveFrom(int socket, std::uint8_t* buffer, std::size_t capacity, std::uint32_t* from,
                     std::uint16_t* fromPort) override {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        ssize_t received;
        do {
            // recvfrom overwrites the length, so it is set afresh for each attempt.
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
        // May exceed capacity: a 60-byte datagram read into 41 bytes gives 60, with only 41
        // stored. Callers must compare before using the buffer.
        return received;
    }

    void Close(int socket) override {
        // close alone does not wake a thread that is blocked in recvfrom on this socket; shutdown
        // does on Linux.
        shutdown(socket, SHUT_RDWR);
        close(socket);
    }
};

}  // namespace

SocketApi& SocketApi::Posix() {
    // Never destroyed: correction workers may still be sending while the process exits.
    static PosixSocketApi* const sockets = new PosixSocketApi;
    return *sockets;
}
