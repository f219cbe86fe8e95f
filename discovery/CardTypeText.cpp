/*
 * Turns a card's type code into a readable name: the model of its family, a variant number and the
 * interfaces whose bits are set. The overload without a language uses the current one.
 */
#include "discovery/CardTypeText.h"

#include <cstdio>

#include "link/CardModel.h"

namespace {

constexpr std::uint16_t kSerialBit = 0x0001;
constexpr std::uint16_t kUDiskBit = 0x0002;
constexpr std::uint16_t kNetworkBit = 0x0004;

constexpr int kSerialString = 301;
constexpr int kNetworkString = 302;
constexpr int kUDiskString = 303;

}  // namespace

std::string DescribeCardType(std::uint16_t typeCode) {
    return DescribeCardType(typeCode, CurrentLanguage());
}

std::string DescribeCardType(std::uint16_t typeCode, Language language) {
    const int family = GetCardFamily(typeCode);
    // Bits 3 to 5 hold the variant, shown counting from 1: code 0x000D gives variant 1, shown as
    // 2, with the serial and network bits set.
    const int variant = (typeCode >> 3) & 7;
    int shown = variant + 1;
    // Variant 7 of any family, and variant 2 of family 22, are shown as 0 instead.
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
