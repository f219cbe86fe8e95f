#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Addresses a search asks one by one: A.B.C.D/N (the network's hosts: without its
// network and broadcast addresses, save for /31 and /32) or FIRST-LAST. Host byte
// order, first <= last.
struct AddressRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    std::uint64_t Size() const { return std::uint64_t{last} - first + 1; }
};

// An address in network byte order (as the sockets and adapters give it) in host byte
// order, and back.
std::uint32_t HostOrder(std::uint32_t network);
std::uint32_t NetworkOrder(std::uint32_t host);

// The most addresses one search asks: a /16.
constexpr std::uint64_t kMaxSearchAddresses = 65536;

// A range as typed; nothing, with why in the current language, when it is none.
std::optional<AddressRange> ParseAddressRange(std::string_view text, std::string& problem);

// The ranges the settings file names for every search, as typed: the key Ranges of its
// section Find (for instance "10.78.0.0/22 10.80.0.1-10.80.0.50"); none when it names
// none or cannot be read.
std::vector<std::string> SettingsSearchRanges(const std::string& settingsPath);

// Ranges as typed (each a word, or several in one text split at blanks and commas, as
// Set.ini holds them); nothing, with why, when one is not a range or together they
// hold more than kMaxSearchAddresses addresses.
std::optional<std::vector<AddressRange>> ParseAddressRanges(const std::vector<std::string>& texts,
                                                            std::string& problem);
