/*
 * Turns typed text into a card name that can be stored, or a refusal, and stored names into text
 * for output. A refused name still carries its text, so Accepted() has to be asked before that
 * text is stored.
 */
#include "cardlist/CardName.h"

#include <cstdint>

#include "base/Utf8Text.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
bool HoldsControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
        // In valid UTF-8 the byte after C2 is 80 to BF, so the upper bound alone picks out the C1
        // range: C2 85 is refused, C2 A0 passes.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

}  // namespace

CardName CheckCardName(std::string_view typed) {
    const std::size_t first = typed.find_first_not_of(' ');
    // Text of blanks only would make substr throw on npos; it becomes an empty name instead.
    typed = first == std::string_view::npos
                ? std::string_view()
                : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    CardName name{std::string(typed), std::nullopt};
    // Validity is settled first, since HoldsControl reads byte pairs as UTF-8.
    const std::optional<std::size_t> length = Utf8Length(typed);
    if (!length) {
        name.refusal = LoadResString(kMsgNameNotUtf8);
    } else if (HoldsControl(typed)) {
        name.refusal = LoadResString(kMsgNameHoldsControl);
    } else if (*length > kMaxCardNameLength) {
        name.refusal = FormatText(kFmtNameTooLong, static_cast<int>(*length),
                                  static_cast<int>(kMaxCardNameLength));
    }
    return name;
}

std::string ShownCardName(std::string_view stored) {
    return ShowableUtf8(stored);
}

std::string CardWithName(std::string_view address, std::string_view name) {
    std::string shown(address);
    if (!name.empty()) {
        shown += " (" + ShownCardName(name) + ")";
    }
    return shown;
}
