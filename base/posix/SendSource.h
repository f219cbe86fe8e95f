#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// Room for the one control message of a datagram that names its source.
struct SendSourceControl {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo))] = {};
};

// Makes message leave from source, an IPv4 address of this host in network byte
// order, by an IP_PKTINFO control message held in control: the system then sends
// from that address, and a datagram to 255.255.255.255 by that address's interface.
void SetSendSource(msghdr& message, SendSourceControl& control, std::uint32_t source);
