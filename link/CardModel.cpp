#include "link/CardModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr std::uint16_t kSerialBit = 0x0001;
constexpr std::uint16_t kUDiskBit = 0x0002;
constexpr std::uint16_t kNetworkBit = 0x0004;
constexpr std::uint16_t kSeriesBit = 0x0100;

constexpr int kSerialString = 301;
constexpr int kNetworkString = 302;
constexpr int kUDiskString = 303;

}  // namespace

int GetCardFamily(std::uint16_t typeCode) {
    if (typeCode & kSeriesBit) {
        // Bits 9..15 play no part in the LM3x00 series.
        switch ((typeCode >> 6) & 3) {
            case 0:
                return 31;
            case 1:
                return 32;
            case 2:
                return 33;
            default:
                return kNoFamily;
        }
    }
    // The whole code counts here: any of bits 9..15 set names no LM2x00 card.
    switch (typeCode >> 6) {
        case 0:
            return 21;
        case 1:
            return 22;
        case 2:
            return 23;
        default:
            return kNoFamily;
    }
}

std::string ModelName(int family) {
    for (const CardModel& model : kCardModels) {
        if (model.family == family) {
            return model.name;
        }
    }
    return {};
}

std::string DescribeCardType(std::uint16_t typeCode) {
    return DescribeCardType(typeCode, CurrentLanguage());
}

std::string DescribeCardType(std::uint16_t typeCode, Language language) {
    const int family = GetCardFamily(typeCode);
    const int variant = (typeCode >> 3) & 7;
    int shown = variant + 1;
    if ((family == 22 && variant == 2) || variant == 7) {
        shown = 0;
    }
    char head[32];
    std::snprintf(head, sizeof head, "%s-%d ", ModelName(family).c_str(), shown);
    std::string text = head;
    // The serial name follows the space directly; the others always get a "+".
    if (typeCode & kSerialBit) {
        text += LoadResString(kSerialString, language);
    }
    if (typeCode & kUDiskBit) {
        text += '+';
        text += LoadResString(kUDiskString, language);
    }
    if (typeCode & kNetworkBit) {
        text += '+';
        text += LoadResString(kNetworkString, language);
    }
    return text;
}

std::optional<int> ModelFamily(std::string_view text) {
    auto equal = [text](std::string_view other) {
        return std::equal(text.begin(), text.end(), other.begin(), other.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (const CardModel& model : kCardModels) {
        if (equal(model.name) || equal(model.listEntry) || text == std::to_string(model.family)) {
            return model.family;
        }
    }
    return std::nullopt;
}
