#include "base/ServedPorts.h"

#include <mswsock.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "base/WakeSources.h"

namespace {

constexpr int kServedBuffer = 8 * 1024 * 1024;
constexpr DWORD kServedSendWaitMs = 100;

std::string WinsockError(const char* call) {
    return std::string(call) + ": Winsock error " + std::to_string(WSAGetLastError());
}

SOCKET AsSocket(int socket) {
    return static_cast<SOCKET>(socket);
}

// The system's time now, as Unix time in microseconds.
std::int64_t ServedNowUs() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    constexpr std::int64_t kUnixEpochTicks = 116444736000000000;  // 1601 to 1970 in 100 ns
    return (ticks - kUnixEpochTicks) / 10;
}

// Winsock's message functions are reached through pointers the system hands out.
template <typename Function>
Function MessageFunction(SOCKET socket, GUID id) {
    Function function = nullptr;
    DWORD bytes = 0;
    WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function, sizeof function,
             &bytes, nullptr, nullptr);
    return function;
}

}  // namespace

ServedPorts::ServedPorts() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) == 0) {
        const WSAEVENT event = WSACreateEvent();
        if (event != WSA_INVALID_EVENT) {
            m_waiter = reinterpret_cast<std::intptr_t>(event);
        } else {
            WSACleanup();
        }
    }
}

ServedPorts::~ServedPorts() {
    for (const int socket : m_sockets) {
        closesocket(AsSocket(socket));
    }
    if (m_waiter != -1) {
        WSACloseEvent(reinterpret_cast<WSAEVENT>(m_waiter));
        WSACleanup();
    }
}

bool ServedPorts::Watch(int, std::uint64_t) {
    return false;  // Windows waits on no descriptors but sockets
}

int ServedPorts::Open(std::uint16_t port, std::string& error) {
    if (m_waiter == -1) {
        error = WinsockError("WSAStartup");
        return -1;
    }
    const SOCKET handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == INVALID_SOCKET) {
        error = WinsockError("socket");
        return -1;
    }
    const int socketId = static_cast<int>(handle);
    m_sockets.push_back(socketId);
    m_tags.push_back(port);
    const DWORD on = 1;
    const char* onBytes = reinterpret_cast<const char*>(&on);
    setsockopt(handle, IPPROTO_IP, IP_PKTINFO, onBytes, sizeof on);
    setsockopt(handle, SOL_SOCKET, SO_BROADCAST, onBytes, sizeof on);
    const char* bufferBytes = reinterpret_cast<const char*>(&kServedBuffer);
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, bufferBytes, sizeof kServedBuffer);
    setsockopt(handle, SOL_SOCKET, SO_SNDBUF, bufferBytes, sizeof kServedBuffer);
    // A sender's "port unreachable" would otherwise fail the next receive.
    BOOL reset = FALSE;
    DWORD bytes = 0;
    WSAIoctl(handle, SIO_UDP_CONNRESET, &reset, sizeof reset, nullptr, 0, &bytes, nullptr, nullptr);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot bind UDP port " + std::to_string(port) + ": Winsock error " +
                std::to_string(WSAGetLastError());
        return -1;
    }
    // Also makes the socket non-blocking.
    if (WSAEventSelect(handle, reinterpret_cast<WSAEVENT>(m_waiter), FD_READ) != 0) {
        error = WinsockError("WSAEventSelect");
        return -1;
    }
    return socketId;
}

std::optional<ServedPorts::Arrival> ServedPorts::Receive(int socket, std::uint8_t* buffer,
                                                         std::size_t capacity) {
    static const auto receive =
        MessageFunction<LPFN_WSARECVMSG>(AsSocket(socket), WSAID_WSARECVMSG);
    if (receive == nullptr) {
        return std::nullopt;
    }
    char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    sockaddr_in sender{};
    WSABUF part{static_cast<ULONG>(capacity), reinterpret_cast<char*>(buffer)};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&sender);
    message.namelen = sizeof sender;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control = {sizeof control, control};
    DWORD received = 0;
    long length = 0;
    if (receive(AsSocket(socket), &message, &received, nullptr, nullptr) == 0) {
        length = static_cast<long>(received);
        if ((message.dwFlags & MSG_TRUNC) != 0) {
            length = static_cast<long>(capacity) + 1;
        }
    } else if (WSAGetLastError() == WSAEMSGSIZE) {
        // Winsock tells only that it did not fit.
        length = static_cast<long>(capacity) + 1;
    } else {
        return std::nullopt;  // WSAEWOULDBLOCK: drained
    }
    Arrival arrival;
    arrival.length = length;
    arrival.sender = {sender.sin_addr.s_addr, ntohs(sender.sin_port)};
    for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr;
         c = WSA_CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            IN_PKTINFO info{};
            std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
            arrival.destination = info.ipi_addr.s_addr;
        }
    }
    arrival.arrivalUs = ServedNowUs();
    return arrival;
}

void ServedPorts::Send(int socket, std::uint32_t source, const std::uint8_t* data,
                       std::size_t length, DatagramPeer destination) {
    static const auto send = MessageFunction<LPFN_WSASENDMSG>(AsSocket(socket), WSAID_WSASENDMSG);
    if (send == nullptr) {
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination.ip;
    to.sin_port = htons(destination.port);
    char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSABUF part{static_cast<ULONG>(length),
                reinterpret_cast<char*>(const_cast<std::uint8_t*>(data))};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&to);
    message.namelen = sizeof to;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    if (source != 0) {
        // The source address of this datagram alone, as IP_PKTINFO names it.
        message.Control = {sizeof control, control};
        WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message);
        header->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        IN_PKTINFO info{};
        info.ipi_addr.s_addr = source;
        std::memcpy(WSA_CMSG_DATA(header), &info, sizeof info);
    }
    DWORD sent = 0;
    if (send(AsSocket(socket), &message, 0, &sent, nullptr, nullptr) != 0 &&
        WSAGetLastError() == WSAEWOULDBLOCK) {
        WSAPOLLFD writable{AsSocket(socket), POLLWRNORM, 0};
        if (WSAPoll(&writable, 1, static_cast<INT>(kServedSendWaitMs)) == 1) {
            send(AsSocket(socket), &message, 0, &sent, nullptr, nullptr);
        }
    }
}

ServedPorts::Woken ServedPorts::Wait(const WakeSources& wake, int timeoutMs) {
    Woken woken;
    const HANDLE handles[] = {reinterpret_cast<HANDLE>(wake.StopHandle()),
                              reinterpret_cast<HANDLE>(m_waiter)};
    const DWORD waited =
        WaitForMultipleObjects(2, handles, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (waited == WAIT_OBJECT_0) {
        woken.stop = true;
    } else if (waited == WAIT_OBJECT_0 + 1) {
        // One event for every socket: each may have something, and a read of each
        // until it has no more sets the event again for what comes later.
        WSAResetEvent(reinterpret_cast<WSAEVENT>(m_waiter));
        woken.ready = m_tags;
    } else if (waited == WAIT_FAILED) {
        woken.failed = true;
    }
    return woken;
}
