/*
 * Runs one table of byte sequences through three functions that must agree: the length in
 * characters, the yes or no on well-formed text, and the text made fit to show. Well-formed bytes
 * come back unchanged from the last one, and malformed ones are replaced. Whatever goes in, what
 * comes out must itself pass as UTF-8.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Utf8Text.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    // Counts code points, not bytes: "站台 3 东" is 12 bytes but 6 characters. Empty text is
    // well-formed with length 0, so 0 cannot stand for failure.
    std::optional<std::size_t> length;  // nothing: not well-formed
    std::string shown;
};

class Utf8TextTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8TextTest, TellsWellFormedTextAndShowsEveryTextAsUtf8) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(Utf8Length(c.bytes), c.length);
    EXPECT_EQ(IsUtf8(c.bytes), c.length.has_value());
    EXPECT_EQ(ShowableUtf8(c.bytes), c.shown);
    EXPECT_TRUE(IsUtf8(ShowableUtf8(c.bytes)));
}

// Each malformed byte becomes its own U+FFFD (EF BF BD): the cut sequence E7 AB gives two, while
// the 'a' before a stray 80 stays. F4 8F BF BF is U+10FFFF, the last code point; F4 90 80 80 would
// be one beyond it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8TextTest,
    testing::Values(Utf8Case{"Empty", "", 0, ""}, Utf8Case{"Ascii", "Platform 3", 10, "Platform 3"},
                    Utf8Case{"Chinese", "站台 3 东", 6, "站台 3 东"},
                    Utf8Case{"FourBytes", "\xF0\x9F\x95\x90", 1, "\xF0\x9F\x95\x90"},
                    Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", 1, "\xF4\x8F\xBF\xBF"},
                    // "东门" in GBK, as a Windows editor's ANSI file holds it.
                    Utf8Case{"Gbk", "\xB6\xAB\xC3\xC5", std::nullopt,
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                             "\xEF\xBF\xBD"},
                    Utf8Case{"StrayContinuation", "a\x80", std::nullopt, "a\xEF\xBF\xBD"},
                    Utf8Case{"CutSequence", "\xE7\xAB", std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"OverlongSlash", "\xC0\xAF", std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", std::nullopt,
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"Surrogate", "\xED\xA0\x80", std::nullopt,
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", std::nullopt,
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

}  // namespace
