#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "discovery/FoundCard.h"
#include "res/StringIds.h"

constexpr int kDiscoveryColumns = 7;

// String numbers of the column titles of the discovery list.
constexpr std::array<int, kDiscoveryColumns> kDiscoveryColumnTitles = {
    kTitleIndex, kTitleIpAddress, kTitleMac, kTitlePort, kTitleType, kTitleCardAddress, kTitleBaud};

using DiscoveryRow = std::array<std::string, kDiscoveryColumns>;

// The column titles in the current language.
DiscoveryRow DiscoveryColumnTitles();

// The cell texts of list row index for a found card.
DiscoveryRow MakeDiscoveryRow(int index, const FoundCard& card);
