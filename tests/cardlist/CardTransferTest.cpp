#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardlist/CardTransfer.h"
#include "link/CardModel.h"
#include "res/StringTable.h"
#include "tests/cardlist/NetworkCard.h"
#include "tests/cardlist/TempDir.h"

namespace {

std::string Describe(const ScreenInfo& card) {
    return card.Ip() + " " + std::to_string(card.CardType) + " " + std::to_string(card.NetPort) +
           " " + std::to_string(card.CommunicationMode);
}

std::vector<std::string> Describe(const std::vector<ScreenInfo>& cards) {
    std::vector<std::string> lines;
    for (const ScreenInfo& card : cards) {
        lines.push_back(Describe(card));
    }
    return lines;
}

// Puts the line number before the message, as in "2: Please input Port", so a case checks both at
// once.
std::vector<std::string> Describe(const std::vector<ImportNote>& notes) {
    std::vector<std::string> lines;
    for (const ImportNote& note : notes) {
        lines.push_back(std::to_string(note.line) + ": " + note.message);
    }
    return lines;
}

class CardTransferTest : public testing::Test {
protected:
    void SetUp() override {
        // The notes are compared as English texts, so the language is set before each test rather
        // than taken from whatever ran before.
        SetLanguage(Language::English);
        ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.1", 5005)));
    }

    TempDir dir;
    CardStore store{dir.File("Set.ini")};
};

TEST_F(CardTransferTest, ExportWritesOneCardALineInListOrder) {
    // Type 1 has no model name and is exported with an empty model. That loses the type: an empty
    // model is read as 21.
    ASSERT_TRUE(store.AppendCard(NetworkCard(1, "10.0.0.2", 70000)));
    ASSERT_TRUE(store.AppendCard(NetworkCard(33, "192.168.100.255", 6000)));
    EXPECT_EQ(ExportCards(store, CardFileFormat::Csv),
              "ip,model,port\n"
              "10.0.0.1,LM2100,5005\n"
              "10.0.0.2,,70000\n"
              "192.168.100.255,LM3300,6000\n");
    EXPECT_EQ(ExportCards(store, CardFileFormat::Json),
              "[\n"
              "  {\"ip\":\"10.0.0.1\",\"model\":\"LM2100\",\"port\":5005},\n"
              "  {\"ip\":\"10.0.0.2\",\"model\":\"\",\"port\":70000},\n"
              "  {\"ip\":\"192.168.100.255\",\"model\":\"LM3300\",\"port\":6000}\n"
              "]\n");
    // An empty list still gives a complete file: the header line in CSV, an empty array in JSON.
    CardStore empty(dir.File("Empty.ini"));
    EXPECT_EQ(ExportCards(empty, CardFileFormat::Json), "[]\n");
    EXPECT_EQ(ExportCards(empty, CardFileFormat::Csv), "ip,model,port\n");
}

TEST_F(CardTransferTest, ExportReadsBackIntoAnEmptyList) {
    for (int i = 2; i < 40; ++i) {
        ASSERT_TRUE(store.AppendCard(NetworkCard(
            kCardModels[i % 6].family, ("10.0.0." + std::to_string(i)).c_str(), 5000 + i)));
    }
    std::vector<ScreenInfo> expected;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        expected.push_back(store.At(i));
    }
    for (const CardFileFormat format : {CardFileFormat::Csv, CardFileFormat::Json}) {
        // Reads against an empty store, because against the exporting one each card would be a
        // duplicate.
        CardStore empty(dir.File("Empty.ini"));
        // No format is passed: ReadCardFile tells CSV from JSON by the text itself.
        const CardImport read = ReadCardFile(ExportCards(store, format), empty);
        EXPECT_EQ(read.error, std::nullopt);
        EXPECT_TRUE(read.refused.empty());
        EXPECT_TRUE(read.duplicates.empty());
        EXPECT_EQ(Describe(read.cards), Describe(expected));
    }
}

struct ImportCase {
    const char* name;
    std::string file;
    std::vector<std::string> cards;
    std::vector<std::string> refused;
    std::vector<std::string> duplicates;
};

// Takes over the CardTransferTest fixture, so each case is read against a store that already holds
// 10.0.0.1.
class CardImportTest : public CardTransferTest, public testing::WithParamInterface<ImportCase> {};

TEST_P(CardImportTest, ChecksEveryCardAsAddDoes) {
    const CardImport read = ReadCardFile(GetParam().file, store);
    EXPECT_EQ(read.error, std::nullopt);
    EXPECT_EQ(Describe(read.cards), GetParam().cards);
    EXPECT_EQ(Describe(read.refused), GetParam().refused);
    EXPECT_EQ(Describe(read.duplicates), GetParam().duplicates);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CardImportTest,
    testing::Values(
        ImportCase{
            "ModelFormsAndDefaults",
            "ip,model,port\n10.0.0.2,LM3100,6000\n10.0.0.3,lm2200-0/1/2,5005\n"
            "10.0.0.4,33,1\n10.0.0.5,,65535\n",
            {"10.0.0.2 31 6000 1", "10.0.0.3 22 5005 1", "10.0.0.4 33 1 1", "10.0.0.5 21 65535 1"},
            {},
            {}},
        ImportCase{
            "ColumnsInAnyOrderPortDefaulted",
            "\xEF\xBB\xBFIP , Model\r\n\r\n 10.0.0.2 , LM3200\r\n\"10.0.0.3\",\"LM2300\"\r\n",
            {"10.0.0.2 32 5005 1", "10.0.0.3 23 5005 1"},
            {},
            {}},
        ImportCase{"AddressLongerThan15CharactersRefused",
                   "port,ip\n5005,192.168.100.2555\n5005,192.168.001.010\n",
                   {"192.168.001.010 21 5005 1"},
                   {"2: IP address error: \"192.168.100.2555\""},
                   {}},
        ImportCase{"RefusalsCarryTheirLine",
                   "ip,model,port\n"
                   "10.0.0.2,LM2100,\n"             // 2: empty port
                   "10.0.0.3,LM2100,0\n"            // 3: zero port
                   "192.168.1.300,LM2100,5005\n"    // 4: bad address
                   "10.0.0.5,LM9999,5005\n"         // 5: unknown model
                   "10.0.0.6,LM2100\n"              // 6: a field short
                   "\"10.0.0.7,LM2100,5005\n"       // 7: unclosed quote
                   "10.0.0.8,LM2100,50a5\n"         // 8: not a number
                   "10.0.0.9,LM2100,99999999999\n"  // 9: too large
                   ",LM2100,5005\n"                 // 10: no address
                   "10.0.0.11,LM2100,65536\n"       // 11: beyond the last UDP port
                   "10.0.0.12,LM2100,5005\n",
                   {"10.0.0.12 21 5005 1"},
                   {"2: Please input Port", "3: Please input Port",
                    "4: IP address error: \"192.168.1.300\"",
                    "5: unknown model \"LM9999\" (LM2100 .. LM3300 or 21 .. 33)",
                    "6: expected 3 fields, found 2", "7: an unclosed quote",
                    "8: the port \"50a5\" is not a number (UDP ports are 1 to 65535)",
                    "9: the port 99999999999 is out of range (UDP ports are 1 to 65535)",
                    "10: IP address error: \"\"",
                    "11: the port 65536 is out of range (UDP ports are 1 to 65535)"},
                   {}},
        ImportCase{// Addresses compare as addresses: a leading zero is decimal.
                   "DuplicatesOfTheListAndOfEarlierLinesAreSkipped",
                   "ip\n10.0.0.1\n192.168.1.10\n192.168.001.010\n192.168.1.10\n"
                   "192.168.100.255\n192.168.100.255\n10.0.0.01\n10.77.128.07\n10.77.128.7\n"
                   "10.77.128.70\n",
                   {"192.168.1.10 21 5005 1", "192.168.100.255 21 5005 1", "10.77.128.07 21 5005 1",
                    "10.77.128.70 21 5005 1"},
                   {},
                   {"2: 10.0.0.1: The IP has a control card to use",
                    "4: 192.168.001.010: The IP has a control card to use",
                    "5: 192.168.1.10: The IP has a control card to use",
                    "7: 192.168.100.255: The IP has a control card to use",
                    "8: 10.0.0.01: The IP has a control card to use",
                    "10: 10.77.128.7: The IP has a control card to use"}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Json, CardImportTest,
    testing::Values(ImportCase{"NumbersOrTexts",
                               "[{\"ip\": \"10.0.0.2\", \"model\": 31, \"port\": \"6000\"},\n"
                               " {\"port\": 7, \"ip\": \"10.0.0.3\"}]",
                               {"10.0.0.2 31 6000 1", "10.0.0.3 21 7 1"},
                               {},
                               {}},
                    ImportCase{"RefusalsCarryTheLineTheCardStartsOn",
                               "[\n"
                               "  {\"ip\": \"10.0.0.2\", \"port\": 0},\n"  // 2
                               "  \"10.0.0.3\",\n"                         // 3
                               "  {\"ip\": \"10.0.0.4\",\n"                // 4
                               "   \"port\": 5005.5},\n"
                               "  {\"model\": \"LM2100\"},\n"                                 // 6
                               "  {\"ip\": \"10.0.0.7\", \"colour\": \"red, \\\"}\\\"\"},\n"  // 7
                               "  {\"ip\": \"10.0.0.8\", \"port\": -5},\n"                    // 8
                               "  {\"ip\": \"10.0.0.1\"},\n"                                  // 9
                               "  {\"ip\": \"10.0.0.10\"}\n"
                               "]\n",
                               {"10.0.0.10 21 5005 1"},
                               {"2: Please input Port",
                                "3: expected a card object {\"ip\", \"model\", \"port\"}",
                                "4: \"port\" must be a text or a number",
                                "6: the card has no \"ip\"", "7: unknown field \"colour\"",
                                "8: the port \"-5\" is not a number (UDP ports are 1 to 65535)"},
                               {"9: 10.0.0.1: The IP has a control card to use"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(CardTransferTest, AFileThatCannotBeReadGivesOneErrorAndNoCards) {
    const struct {
        std::string file;
        std::string error;
    } cases[] = {
        {"", "the file is empty (expected the header ip,model,port)"},
        {"\n\n", "the file is empty (expected the header ip,model,port)"},
        {"\nip,model,colour\n10.0.0.2,LM2100,red\n",
         "line 2: the header needs the columns ip, model and port; \"colour\" is none of them"},
        {"model,port\nLM2100,5005\n",
         "line 1: the header has no column ip (expected ip,model,port)"},
        {"ip,ip\n10.0.0.2,10.0.0.3\n",
         "line 1: the header needs the columns ip, model and port; \"ip\" is none of them"},
        {"10.0.0.2,LM2100,5005\n",
         "line 1: the header needs the columns ip, model and port; \"10.0.0.2\" is none of them"},
        {"{\"ip\": \"10.0.0.2\"}", "expected a JSON array of cards"},
    };
    for (const auto& c : cases) {
        const CardImport read = ReadCardFile(c.file, store);
        EXPECT_EQ(read.error, c.error) << c.file;
        EXPECT_TRUE(read.cards.empty());
    }

    const CardImport broken = ReadCardFile("[\n  {\"ip\": \"10.0.0.2\"},\n  {\"ip\": \n]", store);
    ASSERT_TRUE(broken.error);
    EXPECT_TRUE(broken.error->starts_with("line 4: not valid JSON")) << *broken.error;
    EXPECT_TRUE(broken.cards.empty());

    // A number no double holds is no crash either.
    const CardImport huge = ReadCardFile("[{\"ip\": \"10.0.0.2\", \"port\": 1e999}]", store);
    ASSERT_TRUE(huge.error);
    EXPECT_TRUE(huge.error->starts_with("not valid JSON")) << *huge.error;
    EXPECT_TRUE(huge.cards.empty());
}

}  // namespace
