#include "link/IpAddress.h"

#include <string>

namespace {

// The four parts of an address text: three times the text before the next dot (empty
// when no dot is left), then the rest, dots included.
std::array<std::string_view, 4> SplitParts(std::string_view text) {
    std::array<std::string_view, 4> parts;
    std::string_view rest = text;
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = rest.find('.');
        if (dot != std::string_view::npos) {
            parts[i] = rest.substr(0, dot);
            rest.remove_prefix(dot + 1);
        }
    }
    parts[3] = rest;
    return parts;
}

// The number the part's leading digits form, or nothing when it is above 255.
std::optional<std::uint8_t> PartValue(std::string_view part) {
    unsigned value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> IpAddressBytes(std::string_view text) {
    if (text.find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 4> bytes{};
    std::array<std::string_view, 4> parts = SplitParts(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            return std::nullopt;
        }
        std::optional<std::uint8_t> value = PartValue(parts[i]);
        if (!value) {
            return std::nullopt;
        }
        bytes[i] = *value;
    }
    return bytes;
}

bool IsValidIpAddress(std::string_view text) {
    return IpAddressBytes(text).has_value();
}

bool SameIpAddress(std::string_view a, std::string_view b) {
    const auto first = IpAddressBytes(a);
    return first.has_value() && first == IpAddressBytes(b);
}
