#include "discovery/DiscoveryRow.h"

#include <cstring>

#include "discovery/MacAddress.h"
#include "link/CardModel.h"
#include "res/StringTable.h"

DiscoveryRow DiscoveryColumnTitles() {
    DiscoveryRow titles;
    for (int i = 0; i < kDiscoveryColumns; ++i) {
        titles[i] = LoadResString(kDiscoveryColumnTitles[i]);
    }
    return titles;
}

std::string CardIpText(const CardNetInfo& info) {
    const auto ip = info.IpAddress();
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

DiscoveryRow MakeDiscoveryRow(int index, const CardNetInfo& info) {
    std::uint32_t address = 0;
    std::memcpy(&address, info.IpAddress().data(), sizeof address);
    return MakeDiscoveryRow(index, info, GetMacByIp(address));
}

DiscoveryRow MakeDiscoveryRow(int index, const CardNetInfo& info, const std::string& mac) {
    return {std::to_string(index),
            CardIpText(info),
            mac,
            std::to_string(info.UdpPort()),
            DescribeCardType(info.TypeCode()),
            std::to_string(info.CardAddress()),
            info.BaudFlag() != 0 ? "57600" : "9600"};
}
