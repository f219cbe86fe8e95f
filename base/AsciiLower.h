#pragma once

#include <string>
#include <string_view>

// The text with A to Z made a to z and every other byte as it was: section, key and
// column names compare so, whatever the locale.
inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}
