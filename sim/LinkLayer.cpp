#include "sim/LinkLayer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/posix/ArrivalTime.h"

namespace {

constexpr int kLinkBuffer = 8 * 1024 * 1024;

// Larger than any frame an interface hands over.
constexpr std::size_t kFrameRoom = 65536;

// Lets through the ARP frames and the IPv4 frames to a card's hardware address.
constexpr sock_filter kCardFrames[] = {
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),  // the frame's type
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_ARP, 3, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 3),
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0),  // the first two bytes of its destination
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kCardHardwarePrefix, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kFrameRoom),
    BPF_STMT(BPF_RET | BPF_K, 0),
};

// The arp_ignore setting of that configuration ("all" or an interface); 0 when it
// cannot be read.
int ArpIgnore(const std::string& configuration) {
    std::ifstream file("/proc/sys/net/ipv4/conf/" + configuration + "/arp_ignore");
    int value = 0;
    file >> value;
    return value;
}

}  // namespace

bool LinkLayer::Open(std::string& error) {
    m_socket = FileDescriptor(
        socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL)));
    if (m_socket.Get() < 0) {
        error = std::string("packet socket: ") + std::strerror(errno);
        return false;
    }
    sock_fprog program{static_cast<unsigned short>(std::size(kCardFrames)),
                       const_cast<sock_filter*>(kCardFrames)};
    const int on = 1;
    if (setsockopt(m_socket.Get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        setsockopt(m_socket.Get(), SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on) != 0) {
        error = std::string("packet socket: ") + std::strerror(errno);
        return false;
    }
    // Room for the requests of a whole subnet resolving its cards at once, past the
    // system limit when we are allowed to.
    for (const auto& [force, option] :
         {std::pair{SO_RCVBUFFORCE, SO_RCVBUF}, std::pair{SO_SNDBUFFORCE, SO_SNDBUF}}) {
        if (setsockopt(m_socket.Get(), SOL_SOCKET, force, &kLinkBuffer, sizeof kLinkBuffer) != 0) {
            setsockopt(m_socket.Get(), SOL_SOCKET, option, &kLinkBuffer, sizeof kLinkBuffer);
        }
    }
    m_buffer.resize(kFrameRoom);
    return true;
}

std::optional<LinkLayer::Arrival> LinkLayer::Receive() {
    while (true) {
        sockaddr_ll from{};
        iovec part{m_buffer.data(), m_buffer.size()};
        alignas(cmsghdr) char control[64];
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // With MSG_TRUNC the result is the frame's real length even if the buffer is shorter, so
        // the test below can tell a cut frame and skip it.
        const long length = recvmsg(m_socket.Get(), &message, MSG_TRUNC);
        if (length < 0) {
            return std::nullopt;  // EAGAIN: none left; anything else: none to read now
        }
        // What this host sends itself comes by as well.
        if (from.sll_pkttype == PACKET_OUTGOING ||
            static_cast<std::size_t>(length) > m_buffer.size()) {
            continue;
        }
        return Arrival{{m_buffer.data(), static_cast<std::size_t>(length)},
                       from.sll_ifindex,
                       ArrivalTimeUs(message)};
    }
}

// Looks an interface up once and then keeps the result, so a later change of its addresses or its
// arp_ignore is not noticed. References to elements of an unordered_map stay valid as it grows.
const LinkLayer::Interface& LinkLayer::InterfaceAt(int index) {
    if (const auto known = m_interfaces.find(index); known != m_interfaces.end()) {
        return known->second;
    }
    // Stored with its defaults first: if the name cannot be found, answersEveryLocalAddress stays
    // true and Answer sends nothing there.
    Interface& interface = m_interfaces[index];
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(static_cast<unsigned>(index), name) == nullptr) {
        return interface;
    }
    // The kernel applies the larger of the two settings: 1 for all and 0 for the interface count
    // as 1.
    interface.answersEveryLocalAddress = std::max(ArpIgnore("all"), ArpIgnore(name)) == 0;
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) == 0) {
        for (const ifaddrs* entry = addresses; entry != nullptr; entry = entry->ifa_next) {
            // The list has one entry per address, of any family, and an entry without an address
            // has a null pointer here.
            if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
                std::strcmp(entry->ifa_name, name) == 0) {
                interface.addresses.push_back(
                    reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
            }
        }
        freeifaddrs(addresses);
    }
    return interface;
}

void LinkLayer::Answer(const ArpRequest& request, const HardwareAddress& mac, int interfaceIndex) {
    const Interface& interface = InterfaceAt(interfaceIndex);
    if (interface.answersEveryLocalAddress ||
        std::find(interface.addresses.begin(), interface.addresses.end(), request.targetIp) !=
            interface.addresses.end()) {
        return;
    }
    if (m_promiscuous.insert(interfaceIndex).second) {
        // A network adapter that filters by destination lets the cards' frames in too.
        // One membership for all of them: the system keeps a socket's memberships and
        // an interface's addresses in lists, so one per card cost each new card a walk
        // through all the others, seconds for the first pass over 10,000 cards.
        packet_mreq membership{};
        membership.mr_ifindex = interfaceIndex;
        membership.mr_type = PACKET_MR_PROMISC;
        setsockopt(m_socket.Get(), SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership,
                   sizeof membership);
    }
    const std::vector<std::uint8_t> reply = ArpReply(request, mac);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = interfaceIndex;
    to.sll_halen = static_cast<unsigned char>(request.senderMac.size());
    std::copy(request.senderMac.begin(), request.senderMac.end(), to.sll_addr);
    sendto(m_socket.Get(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
}
