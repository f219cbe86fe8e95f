/*
 * Follows a card's name from typing to the settings file and through CSV and JSON. The first tests
 * check the rules for a typed name; the fixture's tests then write names through one store and
 * read them back through a fresh one, so only what reached the disk counts. A name is optional
 * throughout: without one, no key, column or field is written for a list of unnamed cards. The
 * last test exports two cards, reads both texts back and compares the names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/IniFile.h"
#include "cardlist/CardName.h"
#include "cardlist/CardStore.h"
#include "cardlist/CardTransfer.h"
#include "tests/cardlist/TempDir.h"

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// A refused case leaves the stored text empty, and the test does not look at it then.
struct NameCase {
    const char* name;
    std::string typed;
    std::string stored;   // when accepted
    std::string refusal;  // empty: accepted
};

class CardNameCheckTest : public testing::TestWithParam<NameCase> {};

TEST_P(CardNameCheckTest, TakesWhatAPersonTypesAndRefusesWhatTheFileCannotHold) {
    const NameCase& c = GetParam();
    const CardName name = CheckCardName(c.typed);
    // An absent refusal counts as an empty one, so one comparison covers both accepted and refused
    // names.
    EXPECT_EQ(name.refusal.value_or(""), c.refusal);
    if (c.refusal.empty()) {
        EXPECT_EQ(name.text, c.stored);
    }
}

// The limit counts characters, not bytes: 64 times "东" is 192 bytes and still accepted, while 65
// letters are refused. Blanks go only at the ends, so "  Hall  A " keeps the two inside. C2 85 is
// the control character U+0085, well-formed UTF-8 but refused like a tab. An empty name is
// accepted and means no name.
INSTANTIATE_TEST_SUITE_P(
    Rules, CardNameCheckTest,
    testing::Values(
        NameCase{"Plain", "Platform 3 east", "Platform 3 east", ""},
        NameCase{"Chinese", "站台 3 东", "站台 3 东", ""}, NameCase{"Empty", "", "", ""},
        NameCase{"BlanksAtTheEndsGo", "  Hall  A ", "Hall  A", ""},
        NameCase{"SixtyFourChinese", Repeat("东", 64), Repeat("东", 64), ""},
        NameCase{"SixtyFive", std::string(65, 'a'), "",
                 "the name has 65 characters; a name has at most 64"},
        NameCase{"Tab", "a\tb", "", "a name holds no control characters (tabs, line breaks)"},
        NameCase{"LineBreak", "a\nb", "", "a name holds no control characters (tabs, line breaks)"},
        NameCase{"C1Control", "a\xC2\x85", "",
                 "a name holds no control characters (tabs, line breaks)"},
        NameCase{"Gbk", "\xB6\xAB\xC3\xC5", "", "the name is not UTF-8 text"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Neither section has a Name key, so both cards load with an empty name.
const char* const kTwoCards =
    "[INIT]\r\nnCount=2\r\n"
    "[Screen1]\r\nCardType=21\r\nCommunicationMode=1\r\nNetPort=5005\r\nIpAddress=10.0.0.1\r\n"
    "[Screen2]\r\nCardType=21\r\nCommunicationMode=1\r\nNetPort=5005\r\nIpAddress=10.0.0.2\r\n";

class CardNameStoreTest : public testing::Test {
protected:
    ScreenInfo Card(const std::string& ip, const std::string& name) {
        ScreenInfo card;
        card.CardType = 21;
        card.CommunicationMode = 1;
        card.NetPort = 5005;
        card.SetIp(ip);
        card.Name = name;
        return card;
    }
    // Expects the file to load without an error, and gives one entry per card in file order, with
    // "" for a card without a name.
    std::vector<std::string> NamesInFile() {
        CardStore again(path);
        EXPECT_EQ(again.LoadCardList(), std::nullopt);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < again.Count(); ++i) {
            names.push_back(again.At(i).Name);
        }
        return names;
    }

    // The order of these three matters: members are initialised from top to bottom, the path needs
    // the directory and the store needs the path.
    TempDir dir;
    std::string path = dir.File("Set.ini");
    CardStore store{path};
};

// Names that need care on the way through the file: Chinese, quotes the reading would
// take off, '=' and ';' inside.
TEST_F(CardNameStoreTest, NamesReadBackAsTheyWereGiven) {
    // The last name is empty on purpose: it becomes Screen5, where the test looks for the missing
    // key.
    const std::vector<std::string> names = {"站台 3 东", "\"quoted\"", "'single'", "a=b; c", ""};
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(store.AppendCard(Card("10.0.0." + std::to_string(i + 1), names[i])));
    }
    EXPECT_EQ(NamesInFile(), names);
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("[Screen1]\r\nCardType=21\r\nCommunicationMode=1\r\nNetPort=5005\r\n"
                        "IpAddress=10.0.0.1\r\nName=站台 3 东\r\n"),
              std::string::npos)
        << text;
    // A card without a name writes no key.
    EXPECT_EQ(IniFile(text).HasKey("Screen5", "Name"), false);
}

// Removing a named card moves the later cards up a section; an unnamed card that moves
// into a named card's section must not take its name.
TEST_F(CardNameStoreTest, RemovingACardLeavesNoNameOnAnother) {
    ASSERT_TRUE(store.AppendCard(Card("10.0.0.1", "东门")));
    ASSERT_TRUE(store.AppendCard(Card("10.0.0.2", "")));
    // Section 1 held "东门" and now receives the unnamed 10.0.0.2. Since an empty name writes no
    // key, the old key has to be taken out, or the moved card would read back as "东门".
    ASSERT_TRUE(store.RemoveCard(0));
    EXPECT_EQ(NamesInFile(), std::vector<std::string>{""});
}

TEST_F(CardNameStoreTest, ANameIsChangedAndTakenAwayInPlace) {
    WriteBytes(path, kTwoCards);
    ASSERT_EQ(store.LoadCardList(), std::nullopt);
    // Changing the record alters memory only; SaveCard puts it in the file.
    store.At(1).Name = "西站";
    ASSERT_TRUE(store.SaveCard(1));
    EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"", "西站"}));
    // Clearing the name and saving must remove the key written just before.
    store.At(1).Name.clear();
    ASSERT_TRUE(store.SaveCard(1));
    EXPECT_EQ(NamesInFile(), (std::vector<std::string>{"", ""}));
    // Another program's renaming shows at the next write.
    std::string text = ReadBytes(path);
    // Edits the file's text behind the store's back, which still has card 0 without a name.
    IniFile file(text);
    ASSERT_TRUE(file.WriteString("Screen1", "Name", "北"));
    WriteBytes(path, file.Text());
    // Adding an unrelated card is enough to bring the other program's change into memory.
    ASSERT_TRUE(store.AppendCard(Card("10.0.0.3", "")));
    EXPECT_EQ(store.At(0).Name, "北");
}

// A file of a Windows editor's ANSI text (here GBK in a comment) takes no UTF-8 name:
// it would hold two encodings. The file stays as it was; changes without a name go on.
TEST_F(CardNameStoreTest, AFileOfOtherTextTakesNoName) {
    // The odd bytes sit in a comment, outside every card, and still decide whether the file takes
    // a name.
    const std::string ansi = std::string(kTwoCards) + "; \xB6\xAB\xC3\xC5\r\n";
    WriteBytes(path, ansi);
    ASSERT_EQ(store.LoadCardList(), std::nullopt);
    const FileOutcome named = store.AppendCard(Card("10.0.0.3", "站台"));
    EXPECT_FALSE(named);
    EXPECT_EQ(named.Message(),
              path +
                  " holds text that is not UTF-8; a card's name is kept only in a file of "
                  "UTF-8 text (save it as UTF-8)");
    EXPECT_EQ(ReadBytes(path), ansi);
    // Changing a listed card meets the same refusal as adding one, and the file again keeps every
    // byte.
    store.At(0).Name = "东";
    EXPECT_FALSE(store.SaveCard(0));
    EXPECT_EQ(ReadBytes(path), ansi);
    // Succeeds although card 0 was just given a name in memory that could not be saved.
    EXPECT_TRUE(store.AppendCard(Card("10.0.0.3", "")));
}

TEST(CardNameTransferTest, NamesGoThroughCsvAndJson) {
    TempDir dir;
    CardStore empty(dir.File("Set.ini"));
    ScreenInfo named;
    named.CardType = 21;
    named.NetPort = 5005;
    named.SetIp("10.0.0.1");
    // The comma and the quotes are there to make both formats use their escapes.
    named.Name = "站台 3, \"东\"";
    // Copied after the name is set, so the name has to be cleared again below; model and port stay
    // equal.
    ScreenInfo plain = named;
    plain.SetIp("10.0.0.2");
    plain.Name.clear();
    const std::vector<ScreenInfo> cards = {named, plain};

    // One named card is enough to add the name column for all, so the unnamed card's line ends in
    // a bare comma. The quotes inside the name are doubled and the field is quoted as a whole.
    const std::string csv = ExportCards(cards, CardFileFormat::Csv);
    EXPECT_EQ(csv,
              "ip,model,port,name\n10.0.0.1,LM2100,5005,\"站台 3, \"\"东\"\"\"\n"
              "10.0.0.2,LM2100,5005,\n");
    // JSON leaves the field out for the unnamed card alone, as each object has its own keys.
    const std::string json = ExportCards(cards, CardFileFormat::Json);
    EXPECT_EQ(json,
              "[\n  {\"ip\":\"10.0.0.1\",\"model\":\"LM2100\",\"name\":\"站台 3, \\\"东\\\"\","
              "\"port\":5005},\n  {\"ip\":\"10.0.0.2\",\"model\":\"LM2100\",\"port\":5005}\n]\n");
    // Both texts go through the same call without being told the format; it has to be recognised
    // from the text.
    for (const std::string& text : {csv, json}) {
        const CardImport read = ReadCardFile(text, empty);
        ASSERT_FALSE(read.error) << *read.error;
        ASSERT_EQ(read.cards.size(), 2u) << text;
        EXPECT_EQ(read.cards[0].Name, named.Name);
        EXPECT_EQ(read.cards[1].Name, "");
    }
    // An unnamed list exports as before.
    EXPECT_EQ(ExportCards({plain}, CardFileFormat::Csv), "ip,model,port\n10.0.0.2,LM2100,5005\n");
    // A name a card cannot have refuses its line.
    const CardImport bad = ReadCardFile("ip,name\n10.0.0.1,\"a\tb\"\n10.0.0.2,ok\n", empty);
    ASSERT_EQ(bad.refused.size(), 1u);
    EXPECT_EQ(bad.refused[0].line, 2u);
    EXPECT_EQ(bad.refused[0].message, "a name holds no control characters (tabs, line breaks)");
}

}  // namespace
