/*
 * Turns typed address ranges into numeric ones and limits how many addresses they hold together.
 * The settings text comes out as one string, which ParseAddressRanges splits into words and hands
 * to ParseAddressRange one at a time. Numbers are in host byte order throughout, so that ranges
 * can be compared and counted. The caller's problem text says why a parse failed and is empty
 * after a success.
 */
#include "discovery/AddressRange.h"

#include <charconv>
#include <cstring>

#include "base/IniFile.h"
#include "base/Ipv4Text.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

std::optional<std::uint32_t> HostAddress(std::string_view text) {
    const std::optional<std::uint32_t> address = ParseIpv4(std::string(text));
    if (!address) {
        return std::nullopt;
    }
    return HostOrder(*address);
}

}  // namespace

// Goes through the bytes in memory rather than swapping, so the result is right whatever the byte
// order of the machine.
std::uint32_t HostOrder(std::uint32_t network) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &network, sizeof bytes);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint32_t NetworkOrder(std::uint32_t host) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(host >> 24), static_cast<std::uint8_t>(host >> 16),
        static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
    std::uint32_t network = 0;
    std::memcpy(&network, bytes, sizeof network);
    return network;
}

std::optional<AddressRange> ParseAddressRange(std::string_view text, std::string& problem) {
    // Set before anything is checked, so that each early return below leaves the reason behind;
    // the successful paths clear it.
    problem = FormatText(kFmtNotARange, text);
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::optional<std::uint32_t> address = HostAddress(text.substr(0, slash));
        const std::string_view bits = text.substr(slash + 1);
        int prefix = -1;
        const auto [end, error] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
        // The number must reach the end of the text, so "/24x" is refused, as is a slash with
        // nothing after it.
        if (!address || error != std::errc() || end != bits.data() + bits.size() || bits.empty() ||
            prefix < 0 || prefix > 32) {
            return std::nullopt;
        }
        // A prefix of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t mask =
            prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - static_cast<unsigned>(prefix));
        AddressRange range{*address & mask, *address | ~mask};
        // A /31 or /32 has no addresses to spare: narrowing it would put first after last.
        if (prefix < 31) {
            ++range.first;  // the network's own address
            --range.last;   // and its broadcast address
        }
        problem.clear();
        return range;
    }
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> first = HostAddress(text.substr(0, dash));
    const std::optional<std::uint32_t> last = HostAddress(text.substr(dash + 1));
    if (!first || !last || *first > *last) {
        return std::nullopt;
    }
    problem.clear();
    return AddressRange{*first, *last};
}

std::vector<std::string> SettingsSearchRanges(const std::string& settingsPath) {
    constexpr std::size_t kValueBuffer = 4096;
    const std::optional<IniFile> file = IniFile::Read(settingsPath);
    if (!file) {
        return {};
    }
    std::string ranges = file->GetString("Find", "Ranges", "", kValueBuffer);
    // A value of nothing but separators counts as no ranges at all.
    if (ranges.find_first_not_of(" \t,") == std::string::npos) {
        return {};
    }
    return {ranges};
}

std::optional<std::vector<AddressRange>> ParseAddressRanges(const std::vector<std::string>& texts,
                                                            std::string& problem) {
    std::vector<AddressRange> ranges;
    // 64 bits wide, since a few ranges as large as /0 would overflow 32.
    std::uint64_t total = 0;
    for (const std::string& text : texts) {
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t start = rest.find_first_not_of(" \t,");
            if (start == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(start);
            const std::size_t end = rest.find_first_of(" \t,");
            const std::optional<AddressRange> range =
                ParseAddressRange(rest.substr(0, end), problem);
            if (!range) {
                return std::nullopt;
            }
            ranges.push_back(*range);
            total += range->Size();
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        }
    }
    // Sizes are simply added, so addresses that lie in two overlapping ranges count twice towards
    // the limit.
    if (total > kMaxSearchAddresses) {
        problem = FormatText(kFmtRangeTooLarge, std::to_string(total),
                             static_cast<int>(kMaxSearchAddresses));
        return std::nullopt;
    }
    problem.clear();
    return ranges;
}
