#include "sim/SimCard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/Ipv4Text.h"

namespace {

// Limits one range, and with it the size of the vector allocated for it.
constexpr std::uint64_t kMaxRange = 65536;

// Empty parts are kept, so "a,,b" gives three and an empty text gives one; the result therefore
// has a first element. The parts point into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// A whole decimal number, or hexadecimal with 0x, not above max.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, base);
    // Stopping short of the end rejects "12a", and from_chars itself reports overflow and a minus
    // sign. A bare "0x" is too short for the prefix test and fails here at the x.
    if (text.empty() || error != std::errc() || at != end || value > max) {
        return std::nullopt;
    }
    return value;
}

// The first three parts of the address with .1.
std::uint32_t DefaultGateway(std::uint32_t ip) {
    return htonl((ntohl(ip) & 0xFFFFFF00u) | 1u);
}

bool ApplyKey(SimCard& card, std::string_view item, bool& gatewayGiven, std::string& error) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        error = "expected key=value, got \"" + std::string(item) + "\"";
        return false;
    }
    const std::string_view key = item.substr(0, equals);
    const std::string_view value = item.substr(equals + 1);
    const auto bad = [&] {
        error = "bad value for " + std::string(key) + ": \"" + std::string(value) + "\"";
        return false;
    };
    if (key == "type" || key == "addr") {
        const auto number = ParseNumber(value, 0xFFFF);
        if (!number) {
            return bad();
        }
        (key == "type" ? card.typeCode : card.cardAddress) = static_cast<std::uint16_t>(*number);
    } else if (key == "port" || key == "replyport") {
        const auto number = ParseNumber(value, 0xFFFF);
        if (!number || *number == 0) {
            return bad();
        }
        (key == "port" ? card.port : card.replyPort) = static_cast<std::uint16_t>(*number);
    } else if (key == "baud") {
        const auto number = ParseNumber(value, 0xFF);
        if (!number) {
            return bad();
        }
        card.baudFlag = static_cast<std::uint8_t>(*number);
    } else if (key == "twin") {
        if (value != "yes" && value != "no") {
            return bad();
        }
        card.twin = value == "yes";
    } else if (key == "mac") {
        HardwareAddress mac{};
        unsigned parts[6] = {};
        char end = 0;
        if (std::sscanf(std::string(value).c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &parts[0],
                        &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], &end) != 6) {
            return bad();
        }
        for (int i = 0; i < 6; ++i) {
            mac[i] = static_cast<std::uint8_t>(parts[i]);
        }
        card.mac = mac;
        card.macGiven = true;
    } else if (key == "broadcast") {
        if (value != "yes" && value != "no") {
            return bad();
        }
        card.takesBroadcast = value == "yes";
    } else if (key == "arpdelay") {
        const auto number = ParseNumber(value, 60000);
        if (!number) {
            return bad();
        }
        card.arpDelayMs = static_cast<int>(*number);
    } else if (key == "mask" || key == "gateway" || key == "replyto" || key == "replyfrom") {
        const auto address = ParseIpv4(std::string(value));
        if (!address) {
            return bad();
        }
        (key == "mask"      ? card.mask
         : key == "gateway" ? card.gateway
         : key == "replyto" ? card.replyTo
                            : card.replyFrom) = *address;
        gatewayGiven = gatewayGiven || key == "gateway";
    } else if (key == "mode") {
        static const std::pair<std::string_view, CardMode> kModes[] = {
            {"ok", CardMode::Ok},
            {"silent", CardMode::Silent},
            {"refuse", CardMode::Refuse},
            {"badcrc", CardMode::BadCrc},
            {"truncated", CardMode::Truncated},
            {"len-ffff", CardMode::LengthFFFF},
            {"64k", CardMode::Oversize},
            {"only-ac", CardMode::OnlyAc},
            {"flood", CardMode::Flood},
            {"junk-first", CardMode::JunkFirst},
            {"junk-flood", CardMode::JunkFlood},
        };
        const auto named = std::find_if(std::begin(kModes), std::end(kModes),
                                        [&](const auto& mode) { return mode.first == value; });
        if (named != std::end(kModes)) {
            card.mode = named->second;
        } else if (value.substr(0, 5) == "drop:") {
            const auto count = ParseNumber(value.substr(5), 1000000000);
            if (!count) {
                return bad();
            }
            card.mode = CardMode::Drop;
            card.dropCount = static_cast<int>(*count);
        } else {
            return bad();
        }
    } else {
        error = "unknown key \"" + std::string(key) + "\"";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<SimCard>> ParseCardOption(const std::string& kind,
                                                    const std::vector<std::string>& texts,
                                                    std::string& error) {
    const bool range = kind == "range";
    if (texts.size() != (range ? 2u : 1u)) {
        error = range ? "--range takes FIRST-IP COUNT[,key=value...]"
                      : "--card takes IP[,key=value...]";
        return std::nullopt;
    }
    const std::vector<std::string_view> items = Split(texts.back(), ',');
    const auto first = ParseIpv4(range ? texts[0] : std::string(items[0]));
    if (!first) {
        error = "bad card address \"" + std::string(range ? texts[0] : items[0]) + "\"";
        return std::nullopt;
    }
    std::uint64_t count = 1;
    if (range) {
        const auto number = ParseNumber(items[0], kMaxRange);
        if (!number || *number == 0 || ntohl(*first) + *number - 1 > 0xFFFFFFFEu) {
            error = "bad range count \"" + std::string(items[0]) + "\"";
            return std::nullopt;
        }
        count = *number;
    }

    SimCard model;
    model.mask = htonl(0xFFFFFF00u);
    bool gatewayGiven = false;
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (!ApplyKey(model, items[i], gatewayGiven, error)) {
            return std::nullopt;
        }
    }
    std::vector<SimCard> cards(count, model);
    for (std::uint64_t i = 0; i < count; ++i) {
        cards[i].ip = htonl(ntohl(*first) + static_cast<std::uint32_t>(i));
        if (!model.macGiven) {
            cards[i].mac = CardHardwareAddress(cards[i].ip);
        }
        if (!gatewayGiven) {
            cards[i].gateway = DefaultGateway(cards[i].ip);
        }
    }
    return cards;
}

bool CheckDistinct(const std::vector<SimCard>& cards, std::string& error) {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(cards.size());
    for (const SimCard& card : cards) {
        if (!seen.insert((std::uint64_t{card.ip} << 16) | card.port).second) {
            error = "two cards at " + Ipv4Text(card.ip) + " port " + std::to_string(card.port);
            return false;
        }
    }
    return true;
}

// A range of two or more cards fails here, since its cards share one card address.
bool CheckDistinctCardAddresses(const std::vector<SimCard>& cards, std::string& error) {
    std::unordered_set<std::uint16_t> seen;
    for (const SimCard& card : cards) {
        if (!seen.insert(card.cardAddress).second) {
            error = "two cards at card address " + std::to_string(card.cardAddress);
            return false;
        }
    }
    return true;
}

HardwareAddress CardHardwareAddress(std::uint32_t ip) {
    HardwareAddress mac = {static_cast<std::uint8_t>(kCardHardwarePrefix >> 8),
                           static_cast<std::uint8_t>(kCardHardwarePrefix)};
    std::memcpy(mac.data() + 2, &ip, sizeof ip);
    return mac;
}
