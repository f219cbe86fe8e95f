#include "discovery/MacAddress.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

std::string GetMacByIp(std::uint32_t address) {
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return {};
    }
    std::string text;
    struct if_nameindex* interfaces = if_nameindex();
    for (struct if_nameindex* at = interfaces; at != nullptr && at->if_index != 0; ++at) {
        arpreq request{};
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = address;
        std::memcpy(&request.arp_pa, &target, sizeof target);
        std::strncpy(request.arp_dev, at->if_name, sizeof request.arp_dev - 1);
        if (ioctl(probe, SIOCGARP, &request) != 0 || (request.arp_flags & ATF_COM) == 0) {
            continue;
        }
        const auto* mac = reinterpret_cast<const unsigned char*>(request.arp_ha.sa_data);
        char buffer[18];
        std::snprintf(buffer, sizeof buffer, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", mac[0], mac[1],
                      mac[2], mac[3], mac[4], mac[5]);
        text = buffer;
        break;
    }
    if (interfaces != nullptr) {
        if_freenameindex(interfaces);
    }
    close(probe);
    return text;
}
