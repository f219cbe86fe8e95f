/*
 * Walks text one UTF-8 sequence at a time: one classifier measures the sequence at the front, and
 * the callers cut that many bytes off until nothing is left. Counting gives up at the first
 * malformed byte, while the showable copy replaces it and goes on.
 */
#include "base/Utf8Text.h"

#include <cstdint>

namespace {

// The length of the well-formed sequence at the start of text, 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // Reads the first byte unchecked, so text must not be empty; both calling loops test that.
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;   // the range of the second byte, which rules out overlong
    std::uint8_t high = 0xBF;  // forms, surrogates and code points beyond U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would be the surrogate U+D800, so after ED the second byte ends at 9F.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so byte(1) and the loop's later bytes lie inside text.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    return Utf8Length(text).has_value();
}

std::optional<std::size_t> Utf8Length(std::string_view text) {
    std::size_t characters = 0;
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            return std::nullopt;
        }
        text.remove_prefix(length);
        ++characters;
    }
    return characters;
}

std::string ShowableUtf8(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
        if (length == 0) {
            shown += "\xEF\xBF\xBD";
            // Only one byte goes, so E2 82 41 shows as two U+FFFD and then "A".
            text.remove_prefix(1);
            continue;
        }
        shown.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}
