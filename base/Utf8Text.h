#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 as the files and outputs of the programs hold text that people type.

// True when the bytes are well-formed UTF-8: no stray continuation byte, no cut or
// overlong sequence, no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text);

// The number of characters (code points) of well-formed UTF-8 text; nothing when it is
// not well-formed.
std::optional<std::size_t> Utf8Length(std::string_view text);

// The text with each byte that is not part of a well-formed sequence replaced by
// U+FFFD, so that what is shown or written as JSON is always UTF-8.
std::string ShowableUtf8(std::string_view text);
