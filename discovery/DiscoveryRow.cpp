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

std::vector<DiscoveryRow> MakeDiscoveryRows(const std::vector<CardNetInfo>& found) {
    std::vector<std::uint32_t> addresses(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::memcpy(&addresses[i], found[i].IpAddress().data(), sizeof addresses[i]);
    }
    const std::vector<std::string> macs = GetMacsByIp(addresses);
    std::vector<DiscoveryRow> rows;
    rows.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        rows.push_back(MakeDiscoveryRow(static_cast<int>(i), found[i], macs[i]));
    }
    return rows;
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
