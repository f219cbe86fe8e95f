#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/LedCard.h"
#include "link/Protocol.h"
#include "res/StringIds.h"

constexpr int kDiscoveryColumns = 7;

// String numbers of the column titles of the discovery list.
constexpr std::array<int, kDiscoveryColumns> kDiscoveryColumnTitles = {
    kTitleIndex, kTitleIpAddress, kTitleMac, kTitlePort, kTitleType, kTitleCardAddress, kTitleBaud};

using DiscoveryRow = std::array<std::string, kDiscoveryColumns>;

// The column titles in the current language.
DiscoveryRow DiscoveryColumnTitles();

// "192.168.1.100" from the address a card reported.
std::string CardIpText(const CardNetInfo& info);

// The cell texts of list row index for the card that reported info.
DiscoveryRow MakeDiscoveryRow(int index, const CardNetInfo& info, const std::string& mac);

// The rows of the cards that answered, in the order given, indexed from 0; the MAC
// cells of all of them are looked up together (GetMacsByIp).
std::vector<DiscoveryRow> MakeDiscoveryRows(const std::vector<CardNetInfo>& found);
