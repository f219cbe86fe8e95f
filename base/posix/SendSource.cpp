/*
 * Attaches an IP_PKTINFO control message to a datagram header; message then points into control,
 * which must live until the send.
 */
#include "base/posix/SendSource.h"

#include <cstring>

void SetSendSource(msghdr& message, SendSourceControl& control, std::uint32_t source) {
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = source;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
}
