#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The name people know a card by ("Platform 3 east", "站台 3 东"), kept as the key
// Name of its card section in Set.ini. Any text a person types is a name: UTF-8, at
// most kMaxCardNameLength characters, no control characters (a line break would end
// the key). Blanks at its ends are taken off, as the file's reading would.
constexpr std::size_t kMaxCardNameLength = 64;

// A name as typed: checked, and when accepted the text to store.
struct CardName {
    std::string text;                    // without the blanks at its ends
    std::optional<std::string> refusal;  // why it cannot be a name, in the current language

    bool Accepted() const { return !refusal; }
};

CardName CheckCardName(std::string_view typed);

// A card's name as the outputs show it: always UTF-8, whatever the file held.
std::string ShownCardName(std::string_view stored);

// A card as the lines of the journal and of correct show it: its address, and its
// name after it where it has one ("10.78.0.1 (Platform 3 east)").
std::string CardWithName(std::string_view address, std::string_view name);
