/*
 * Serves UDP ports and lets a reply leave from the address its request was sent to. Open binds a
 * port's main socket to all local addresses, Receive tells each datagram's destination, and Send,
 * given that address as source, opens and keeps a further socket bound to it. All these sockets
 * signal the one event in m_waiter, which Wait watches beside the stop handle. Wait resets that
 * event before it names the ports, so the caller has to call Receive on each until nothing comes
 * back.
 */
#include "base/ServedPorts.h"

#include <mswsock.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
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
    // The Unix epoch itself gives 0, and 25 ticks after it give 2, as the division by 10 drops the
    // rest.
    constexpr std::int64_t kUnixEpochTicks = 116444736000000000;  // 1601 to 1970 in 100 ns
    return (ticks - kUnixEpochTicks) / 10;
}

// Winsock's WSARecvMsg is reached through a pointer the system hands out.
LPFN_WSARECVMSG ReceiveFunction(SOCKET socket) {
    LPFN_WSARECVMSG function = nullptr;
    GUID id = WSAID_WSARECVMSG;
    DWORD bytes = 0;
    WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function, sizeof function,
             &bytes, nullptr, nullptr);
    return function;
}

// A socket at address and port that signals event when a datagram waits: told each
// datagram's destination, taking broadcasts, with large buffers, sharing the port
// with the others of its port. -1 and a message on failure.
int OpenServedSocket(std::uint32_t address, std::uint16_t port, WSAEVENT event,
                     std::string& error) {
    const SOCKET handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == INVALID_SOCKET) {
        error = WinsockError("socket");
        return -1;
    }
    const DWORD on = 1;
    const char* onBytes = reinterpret_cast<const char*>(&on);
    // Set before bind, where it counts: Send binds further sockets to a port whose main socket is
    // still open.
    setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, onBytes, sizeof on);
    // Makes the system attach the destination address that ReceiveServed looks for in the control
    // data.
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
    local.sin_addr.s_addr = address;
    if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The error is read before closesocket, which may replace it.
        error = "cannot bind UDP port " + std::to_string(port) + ": Winsock error " +
                std::to_string(WSAGetLastError());
        closesocket(handle);
        return -1;
    }
    // Also makes the socket non-blocking.
    if (WSAEventSelect(handle, event, FD_READ) != 0) {
        error = WinsockError("WSAEventSelect");
        closesocket(handle);
        return -1;
    }
    return static_cast<int>(handle);
}

// One datagram from socket, or nothing when none waits.
std::optional<ServedPorts::Arrival> ReceiveServed(SOCKET socket, std::uint8_t* buffer,
                                                  std::size_t capacity) {
    // Looked up through the first socket that comes here and used for the others too, as
    // OpenServedSocket makes them all of one family and protocol.
    static const LPFN_WSARECVMSG receive = ReceiveFunction(socket);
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
    if (receive(socket, &message, &received, nullptr, nullptr) == 0) {
        length = static_cast<long>(received);
        // A length of capacity + 1 marks a datagram that did not fit: with a buffer of 100 bytes
        // it is 101, though no more than 100 were stored.
        if ((message.dwFlags & MSG_TRUNC) != 0) {
            length = static_cast<long>(capacity) + 1;
        }
    } else if (WSAGetLastError() == WSAEMSGSIZE) {
        // Winsock tells only that it did not fit.
        length = static_cast<long>(capacity) + 1;
    } else {
        return std::nullopt;  // WSAEWOULDBLOCK: drained
    }
    ServedPorts::Arrival arrival;
    arrival.length = length;
    // The address stays in network byte order while the port is turned to the host's; Send expects
    // its destination in the same form.
    arrival.sender = {sender.sin_addr.s_addr, ntohs(sender.sin_port)};
    for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr;
         c = WSA_CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            IN_PKTINFO info{};
            std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
            arrival.destination = info.ipi_addr.s_addr;
        }
    }
    // Read from the clock after the datagram was fetched, so the time it spent in the socket's
    // buffer is included.
    arrival.arrivalUs = ServedNowUs();
    return arrival;
}

}  // namespace

ServedPorts::ServedPorts() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) == 0) {
        const WSAEVENT event = WSACreateEvent();
        if (event != WSA_INVALID_EVENT) {
            // A waiter other than -1 stands for both Winsock started and the event made. If the
            // event fails, the start is undone at once, so the destructor cleans up only what
            // succeeded.
            m_waiter = reinterpret_cast<std::intptr_t>(event);
        } else {
            WSACleanup();
        }
    }
}

ServedPorts::~ServedPorts() {
    for (const Port& port : m_ports) {
        closesocket(AsSocket(port.socket));
        for (const auto& [source, socket] : port.bySource) {
            closesocket(AsSocket(socket));
        }
    }
    // Comes after the sockets are closed: they signal this event and need Winsock still running.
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
    const int socket =
        OpenServedSocket(htonl(INADDR_ANY), port, reinterpret_cast<WSAEVENT>(m_waiter), error);
    if (socket >= 0) {
        // The caller knows a port by this main socket alone; the sockets that Send adds stay
        // inside bySource.
        m_ports.push_back({socket, port, {}});
    }
    return socket;
}

std::optional<ServedPorts::Arrival> ServedPorts::Receive(int socket, std::uint8_t* buffer,
                                                         std::size_t capacity) {
    for (const Port& port : m_ports) {
        if (port.socket != socket) {
            continue;
        }
        // Datagrams for an address that has its own socket may arrive there instead of at the main
        // one, so these are read too. Each call gives one datagram, and nothing only when all the
        // port's sockets are drained.
        for (const auto& [source, bound] : port.bySource) {
            if (auto arrival = ReceiveServed(AsSocket(bound), buffer, capacity)) {
                return arrival;
            }
        }
        return ReceiveServed(AsSocket(socket), buffer, capacity);
    }
    return std::nullopt;
}

void ServedPorts::Send(int socket, std::uint32_t source, const std::uint8_t* data,
                       std::size_t length, DatagramPeer destination) {
    SOCKET from = AsSocket(socket);
    for (Port& port : m_ports) {
        // A source of 0 names no address, so the reply goes out through the main socket and the
        // system picks the sender address.
        if (port.socket != socket || source == 0) {
            continue;
        }
        const auto bound =
            std::find_if(port.bySource.begin(), port.bySource.end(),
                         [source](const auto& entry) { return entry.first == source; });
        if (bound != port.bySource.end()) {
            from = AsSocket(bound->second);
        } else {
            // The message is dropped: if no socket can be bound to source, the datagram still goes
            // out, from the main socket.
            std::string error;
            const int opened =
                OpenServedSocket(source, port.port, reinterpret_cast<WSAEVENT>(m_waiter), error);
            if (opened >= 0) {
                // Kept until the destructor, so the next reply from this address finds it and
                // opens nothing.
                port.bySource.emplace_back(source, opened);
                from = AsSocket(opened);
            }
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination.ip;
    to.sin_port = htons(destination.port);
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int size = static_cast<int>(length);
    const auto* address = reinterpret_cast<const sockaddr*>(&to);
    if (sendto(from, bytes, size, 0, address, sizeof to) < 0 &&
        WSAGetLastError() == WSAEWOULDBLOCK) {
        // The send buffer is full. One wait of at most 100 ms and one more try follow; after that
        // the datagram is lost without word to the caller, as it is on other send errors.
        WSAPOLLFD writable{from, POLLWRNORM, 0};
        if (WSAPoll(&writable, 1, static_cast<INT>(kServedSendWaitMs)) == 1) {
            sendto(from, bytes, size, 0, address, sizeof to);
        }
    }
}

ServedPorts::Woken ServedPorts::Wait(const WakeSources& wake, int timeoutMs) {
    Woken woken;
    // The stop handle comes first because the wait reports the lowest signalled index: a stop wins
    // even while datagrams keep the second event set.
    const HANDLE handles[] = {reinterpret_cast<HANDLE>(wake.StopHandle()),
                              reinterpret_cast<HANDLE>(m_waiter)};
    // A negative time-out waits without end, and 0 only looks. When the time runs out, none of the
    // branches below applies and woken is returned as it was made.
    const DWORD waited =
        WaitForMultipleObjects(2, handles, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (waited == WAIT_OBJECT_0) {
        woken.stop = true;
    } else if (waited == WAIT_OBJECT_0 + 1) {
        // One event for every socket: each may have something, and a read of each
        // until it has no more sets the event again for what comes later.
        WSAResetEvent(reinterpret_cast<WSAEVENT>(m_waiter));
        for (const Port& port : m_ports) {
            woken.ready.push_back(port.port);
        }
    } else if (waited == WAIT_FAILED) {
        woken.failed = true;
    }
    return woken;
}
