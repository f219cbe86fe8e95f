/*
 * Pins down how settings text is read and edited, first on strings in memory and then on files. An
 * IniFile is built from text, queried with GetString or GetInt, changed with WriteString or
 * WriteInt, and compared byte for byte through Text(), so that even an untouched line or line
 * ending that changed would fail. The file tests pass an edit to UpdateIniFile, whose result
 * decides whether anything reaches the disk. Reading and writing must agree on names and
 * duplicates, or a written value would not be the one read back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "base/IniFile.h"
#include "tests/cardlist/TempDir.h"

namespace {

struct ReadCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  // as read into a 16-byte buffer, default "<default>"
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsTheValue) {
    const ReadCase& c = GetParam();
    IniFile file(c.file);
    // The size counts a closing zero as in a C buffer, so 16 leaves 15 characters:
    // "192.168.100.2555" has 16 and loses its last. "<default>" fits, so seeing it means that no
    // key was found.
    EXPECT_EQ(file.GetString(c.section, c.key, "<default>", 16), c.expected);
}

// Blanks, tabs and the byte 0x1A are trimmed around names and values. A value loses one pair of
// matching quotes after that, so blanks inside the quotes stay, and ""x"" gives "x" with its inner
// pair. A key that is present but empty gives "", not the default. Only the first section of a
// name is searched: j in a second [s] is not found even though the first lacks it.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        ReadCase{"BlanksTrimmed", "  [ S ]  \r\n \t k \t= \t v w \t\x1a\r\n", "S", "k", "v w"},
        ReadCase{"SectionNameRunsToLastBracket", "[a]b] x\nk=1\n", "a]b", "k", "1"},
        ReadCase{"SectionCase", "[init]\nk=1\n", "INIT", "k", "1"},
        ReadCase{"KeyCase", "[S]\nNCount=2\n", "S", "ncount", "2"},
        ReadCase{"SplitsAtFirstEquals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ReadCase{"DoubleQuotesRemoved", "[S]\nk=\" a b \"\n", "S", "k", " a b "},
        ReadCase{"SingleQuotesRemoved", "[S]\nk='x'\n", "S", "k", "x"},
        ReadCase{"OnlyOnePairRemoved", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        ReadCase{"UnmatchedQuotesKept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
        ReadCase{"LoneQuoteKept", "[S]\nk=\"\n", "S", "k", "\""},
        ReadCase{"SemicolonCommentsOutALine", "[S]\n;k=1\n", "S", "k", "<default>"},
        ReadCase{"IndentedCommentLine", "[S]\n  ;k=1\n", "S", "k", "<default>"},
        ReadCase{"HashIsNoComment", "[S]\n#k=1\n", "S", "#k", "1"},
        ReadCase{"NoCommentAfterValue", "[S]\nk=1 ; note\n", "S", "k", "1 ; note"},
        ReadCase{"FirstDuplicateKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"FirstDuplicateSectionWins", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "k", "1"},
        ReadCase{"LaterDuplicateSectionIsNotRead", "[S]\nk=1\n[s]\nj=3\n", "S", "j", "<default>"},
        ReadCase{"KeyOfOtherSectionNotSeen", "[A]\nk=1\n[B]\n", "B", "k", "<default>"},
        ReadCase{"KeyBeforeAnySection", "k=1\n[S]\n", "S", "k", "<default>"},
        ReadCase{"LineWithoutEqualsIsNoKey", "[S]\nk\n", "S", "k", "<default>"},
        ReadCase{"CutToFifteen", "[S]\nk=192.168.100.2555\n", "S", "k", "192.168.100.255"},
        ReadCase{"EmptyValue", "[S]\nk=\n", "S", "k", ""},
        ReadCase{"CarriageReturnsOnly", "[S]\rk=1\r\rj=2\r", "S", "j", "2"},
        ReadCase{"MixedLineEnds", "[S]\n\r\nk=1\r\n", "S", "k", "1"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "1"},
        ReadCase{"GbkBytes", "[S]\nk=\xD6\xD0\xCE\xC4\n", "S", "k", "\xD6\xD0\xCE\xC4"},
        ReadCase{"MissingSection", "[S]\nk=1\n", "T", "k", "<default>"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(IniFileTest, BufferSizeLimitsTextAndDefault) {
    IniFile file("[S]\nk=abcdef\n");
    EXPECT_EQ(file.GetString("S", "k", "", 4), "abc");
    // The default is cut like a value: size 4 leaves "123".
    EXPECT_EQ(file.GetString("S", "missing", "123456", 4), "123");
    // Size 1 has room for the closing zero alone, and size 0 for nothing; both give an empty text.
    EXPECT_EQ(file.GetString("S", "k", "", 1), "");
    EXPECT_EQ(file.GetString("S", "k", "", 0), "");
}

// The default of 77 tells two results apart: a missing or empty value gives 77, while a text
// without leading digits gives 0.
struct IntCase {
    const char* value;  // nullptr: no such key
    std::int32_t expected;
};

class IniIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(IniIntTest, ParsesLikeWindows) {
    std::string text = "[S]\n";
    // A null value leaves the line out altogether, which is not the same as "k=" with nothing
    // after it.
    if (GetParam().value != nullptr) {
        text += std::string("k=") + GetParam().value + "\n";
    }
    EXPECT_EQ(IniFile(text).GetInt("S", "k", 77), GetParam().expected)
        << (GetParam().value ? GetParam().value : "(missing)");
}

// Quotes are removed first, then leading blanks, then a sign and digits are read up to the first
// other character: "12abc" gives 12, "0x10" stops at x with 0, and "- 5" has no digit right after
// its sign. Large numbers wrap at 32 bits instead of stopping at the limit: 4294967301 is 2^32 + 5
// and gives 5, and 2147483648 becomes INT_MIN.
INSTANTIATE_TEST_SUITE_P(Values, IniIntTest,
                         testing::Values(IntCase{"12", 12}, IntCase{"-5", -5}, IntCase{"+7", 7},
                                         IntCase{"\" 12abc\"", 12}, IntCase{"12abc", 12},
                                         IntCase{"007", 7}, IntCase{"abc", 0}, IntCase{"-", 0},
                                         IntCase{"- 5", 0}, IntCase{"0x10", 0}, IntCase{"", 77},
                                         IntCase{"\"\"", 77}, IntCase{nullptr, 77},
                                         IntCase{"2147483647", INT_MAX},
                                         IntCase{"2147483648", INT_MIN}, IntCase{"4294967295", -1},
                                         IntCase{"4294967296", 0}, IntCase{"4294967301", 5},
                                         IntCase{"-4294967297", -1}));

TEST(IniFileTest, ReplacesAKeyInPlaceAndKeepsEveryOtherLine) {
    const std::string before =
        "; top\r\n[init]\r\n  NCount = 2\r\nbStart=1\r\n\r\n# not a comment\r\n[Screen1]\r\n";
    IniFile file(before);
    ASSERT_TRUE(file.WriteInt("INIT", "nCount", 3));
    // The changed line is written anew without its indent and the blanks around "=", but with the
    // key as the file spells it, NCount, not as the caller does.
    EXPECT_EQ(file.Text(),
              "; top\r\n[init]\r\nNCount=3\r\nbStart=1\r\n\r\n# not a comment\r\n[Screen1]\r\n");
}

// The new line goes straight after the last key, so a comment or blank lines ahead of the next
// header stay with that header.
TEST(IniFileTest, NewKeyFollowsTheSectionsLastKeyAheadOfBlankLines) {
    IniFile file("[A]\nx=1\n; about B\n\n\n[B]\ny=2\n");
    ASSERT_TRUE(file.WriteString("A", "z", "3"));
    EXPECT_EQ(file.Text(), "[A]\nx=1\nz=3\n; about B\n\n\n[B]\ny=2\n");

    IniFile blanks("[A]\r\nx=1\r\n\r\n[B]\r\n");
    ASSERT_TRUE(blanks.WriteString("a", "z", "3"));
    EXPECT_EQ(blanks.Text(), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\n");

    // With no key to follow, the new one goes directly below the header.
    IniFile emptySection("[A]\n\n[B]\n");
    ASSERT_TRUE(emptySection.WriteString("A", "z", "3"));
    EXPECT_EQ(emptySection.Text(), "[A]\nz=3\n\n[B]\n");
}

// An empty text has no line ending to copy and gets CR LF.
TEST(IniFileTest, NewSectionGoesAtTheEndInTheFilesLineEnding) {
    IniFile empty;
    ASSERT_TRUE(empty.WriteString("INIT", "nCount", "1"));
    EXPECT_EQ(empty.Text(), "[INIT]\r\nnCount=1\r\n");

    // The last line is open; it must be ended before the header is added, or the result would be
    // "x=1[B]".
    IniFile lineFeeds("[A]\nx=1");
    ASSERT_TRUE(lineFeeds.WriteString("B", "y", "2"));
    EXPECT_EQ(lineFeeds.Text(), "[A]\nx=1\n[B]\ny=2\n");

    // The ending comes from the header line, since the last line has none of its own.
    IniFile lastLineOpen("[A]\r\nx=1");
    ASSERT_TRUE(lastLineOpen.WriteString("A", "y", "2"));
    EXPECT_EQ(lastLineOpen.Text(), "[A]\r\nx=1\r\ny=2\r\n");
}

// Reading takes the first duplicate as well; a write to the second would never be seen by
// GetString.
TEST(IniFileTest, WriteUpdatesTheFirstDuplicate) {
    IniFile file("[S]\nk=1\n[S]\nk=2\n");
    ASSERT_TRUE(file.WriteString("s", "K", "9"));
    EXPECT_EQ(file.Text(), "[S]\nk=9\n[S]\nk=2\n");
}

TEST(IniFileTest, ByteOrderMarkAndForeignBytesSurviveARewrite) {
    // UTF-8 and GBK bytes in one file: no single decoding fits both, so the text has to pass
    // through as plain bytes.
    const std::string before =
        "\xEF\xBB\xBF[S]\r\nname=\xE4\xB8\xAD\xE6\x96\x87\r\ngbk=\xD6\xD0\xCE\xC4\r\n";
    IniFile file(before);
    ASSERT_TRUE(file.WriteString("S", "k", "1"));
    EXPECT_EQ(file.Text(), before + "k=1\r\n");
    EXPECT_EQ(IniFile(file.Text()).GetString("S", "gbk", "", 16), "\xD6\xD0\xCE\xC4");
}

TEST(IniFileTest, RefusesLineBreaksInNamesAndValues) {
    IniFile file("[S]\nk=1\n");
    // Written as it is, this value would end its line and open a section [T].
    EXPECT_FALSE(file.WriteString("S", "k", "2\n[T]"));
    EXPECT_FALSE(file.WriteString("S", "k\r", "2"));
    EXPECT_FALSE(file.WriteString("S\n", "k", "2"));
    EXPECT_EQ(file.Text(), "[S]\nk=1\n");
}

// A name that would read back as something else is refused, in a section name and in
// a key name alike, and leaves the file as it was.
TEST(IniFileTest, RefusesNamesThatWouldNotReadBack) {
    const char* const kFile = "[S]\r\nk=1\r\n";
    // As a key, "a=b" would split at its "=" and ";x" would be a comment; names with a blank, a
    // tab or 0x1A at an end would be trimmed. Each name is tried in both roles.
    const char* const names[] = {"[x]", "[x", "x]", "a=b", "=", ";x", " x", "x ", "\tx", "x\x1a"};
    for (const char* name : names) {
        // A new file for each name, so that one wrongly accepted write cannot affect the names
        // after it.
        IniFile file(kFile);
        EXPECT_FALSE(file.WriteString("S", name, "2")) << "key " << name;
        EXPECT_FALSE(file.WriteString(name, "k", "2")) << "section " << name;
        EXPECT_EQ(file.Text(), kFile) << name;
    }

    // Names that do read back as themselves are still written.
    IniFile file(kFile);
    // The same characters are harmless away from the ends: "x;y" is no comment and "a b" is not
    // trimmed.
    for (const char* name : {"x;y", "a b", "Screen1", "\xE4\xB8\xAD"}) {
        ASSERT_TRUE(file.WriteString(name, name, "v")) << name;
        // Parses the written text again, so the check covers what a later reader would see and not
        // just the object's own state.
        EXPECT_EQ(IniFile(file.Text()).GetString(name, name, "", 16), "v") << name;
    }
    // The first section can still be changed after four others were added behind it.
    ASSERT_TRUE(file.WriteString("S", "k", "3"));
    EXPECT_EQ(IniFile(file.Text()).GetString("S", "k", "", 16), "3");
}

TEST(IniFileTest, ReadingAMissingFileGivesAnEmptyOne) {
    TempDir dir;
    // A missing file counts as an empty one, not as a failure, which is what lets an update create
    // the file.
    std::optional<IniFile> file = IniFile::Read(dir.File("Set.ini"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Text(), "");
}

TEST(UpdateIniFileTest, ReplacesTheFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, "[INIT]\nnCount=1\n");
    ASSERT_TRUE(
        UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "nCount", 2); }));
    EXPECT_EQ(ReadBytes(path), "[INIT]\nnCount=2\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(UpdateIniFileTest, CreatesMissingDirectories) {
    TempDir dir;
    // Two levels of directory are missing, and both must be made before the file can be.
    const std::string path = dir.File("config/lumochron/Set.ini");
    ASSERT_TRUE(
        UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "nCount", 0); }));
    EXPECT_EQ(ReadBytes(path), "[INIT]\r\nnCount=0\r\n");
}

TEST(UpdateIniFileTest, TakesOverATemporaryLeftByAKilledWriter) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, "[INIT]\r\nnCount=1\r\n");
    // Far longer than the new text, so any remains of it in the result would show.
    WriteBytes(path + ".tmp-Ab12Cd", std::string(100000, 'x'));
    ASSERT_TRUE(
        UpdateIniFile(path, [](IniFile& file) { return file.WriteInt("INIT", "nCount", 2); }));
    EXPECT_EQ(ReadBytes(path), "[INIT]\r\nnCount=2\r\n");
    // Counts the directory's entries: Set.ini alone is left, so the old temporary is gone as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(UpdateIniFileTest, LeavesTheFileAloneWhenItCannotBeReadOrTheEditIsRefused) {
    TempDir dir;
    const std::string directoryPath = dir.File("Set.ini");
    std::filesystem::create_directory(directoryPath);
    // The edit agrees, so the refusal can only come from the path being a directory.
    EXPECT_FALSE(UpdateIniFile(directoryPath, [](IniFile&) { return true; }));
    EXPECT_TRUE(std::filesystem::is_directory(directoryPath));

    const std::string path = dir.File("Other.ini");
    WriteBytes(path, "[S]\nk=1\n");
    // The first write succeeds in memory and the second is refused for its line break. The false
    // result drops both, so k stays 1 on disk and no half-done edit is saved.
    EXPECT_FALSE(UpdateIniFile(path, [](IniFile& file) {
        return file.WriteString("S", "k", "2") && file.WriteString("S", "k", "3\n");
    }));
    EXPECT_EQ(ReadBytes(path), "[S]\nk=1\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
