/*
 * Turns a card's type code into a family code, and family codes into model texts and back. Both
 * text look-ups scan kCardModels, so a new model needs a row there and a case in GetCardFamily.
 */
#include "link/CardModel.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint16_t kSeriesBit = 0x0100;

}  // namespace

int GetCardFamily(std::uint16_t typeCode) {
    // Bits 6 and 7 choose the model: 0x0140 shifted by 6 is 5, its low two bits are 1, so the
    // family is 32.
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

std::optional<int> ModelFamily(std::string_view text) {
    auto equal = [text](std::string_view other) {
        // Texts of different length never match.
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
