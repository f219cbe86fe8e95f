/*
 * Checks the text a user sees after a search for cards: the cells of a row, the column titles and
 * the note on why the search ended. A card record is built byte by byte, decoded by FoundCardOf
 * and turned into cells by MakeDiscoveryRow. The language is shared state set through SetLanguage,
 * so tests that depend on it set it first, and those that switch to Chinese put English back at
 * the end.
 */
#include <gtest/gtest.h>

#include "base/Ipv4Text.h"
#include "discovery/CardSearch.h"
#include "discovery/DiscoveryRow.h"
#include "res/StringTable.h"

namespace {

// A card at 192.168.1.100, port 5005, card address 1 as it reports itself.
FoundCard Record(std::uint16_t type, std::uint8_t baud) {
    // Numbers of two bytes are stored low byte first: 0x8D, 0x13 is 0x138D, port 5005. The IP
    // address before it stands in reading order.
    CardNetInfo info;
    info.bytes[0] = static_cast<std::uint8_t>(type);
    info.bytes[1] = static_cast<std::uint8_t>(type >> 8);
    const std::uint8_t network[] = {192, 168, 1, 100, 0x8D, 0x13};
    std::copy(std::begin(network), std::end(network), info.bytes.begin() + 15);
    info.bytes[29] = 0x01;
    info.bytes[31] = baud;
    return FoundCardOf(info, "00-1A-2B-3C-4D-5E");
}

TEST(DiscoveryRowTest, CellsOfOneRecord) {
    SetLanguage(Language::English);
    const DiscoveryRow row = MakeDiscoveryRow(4, Record(0x0005, 1));
    EXPECT_EQ(row, (DiscoveryRow{"4", "192.168.1.100", "00-1A-2B-3C-4D-5E", "5005",
                                 "LM2100-1 Serial+Network", "1", "57600"}));
}

TEST(DiscoveryRowTest, BaudFlagZeroIs9600AnyOtherIs57600) {
    // The first pair spells out its type because the element type of the list is deduced from it;
    // the bare braces after it could not supply one.
    for (const auto& [flag, text] : {std::pair<std::uint8_t, const char*>{0, "9600"},
                                     {1, "57600"},
                                     {2, "57600"},
                                     {255, "57600"}}) {
        // Cell 6 is the last, the baud rate. The flag is streamed as an int, since a uint8_t would
        // print as a character.
        EXPECT_EQ(MakeDiscoveryRow(0, Record(0x0005, flag))[6], text) << int{flag};
    }
}

TEST(DiscoveryRowTest, TitlesInBothLanguages) {
    SetLanguage(Language::English);
    EXPECT_EQ(DiscoveryColumnTitles(),
              (DiscoveryRow{"Index", "IP address", "MAC", "Port", "Type", "Card address", "Baud"}));
    SetLanguage(Language::Chinese);
    EXPECT_EQ(DiscoveryColumnTitles(), (DiscoveryRow{"序号", "IP地址", "MAC地址", "端口号",
                                                     "控制卡型号", "控制卡地址", "波特率"}));
    SetLanguage(Language::English);
}

TEST(DiscoveryRowTest, NoteOfASearchThatALimitOrABadAnswerEnded) {
    // The notes quote these limits, the time converted from 10000 ms to 10 seconds, so changing
    // them here means changing the expected texts.
    const FindLimits limits{std::chrono::milliseconds(10000), 65536};
    struct Case {
        FindEnd end;
        Language language;
        const char* note;
    };
    const Case cases[] = {
        {FindEnd::Silence, Language::English, ""},
        {FindEnd::BadAnswer, Language::English,
         "An answer from 10.77.128.3 could not be read; the search stopped there and the cards "
         "found until then are listed."},
        {FindEnd::BadAnswer, Language::Chinese,
         "来自10.77.128.3的应答无法读取，查找在此停止；列出的是此前找到的控制卡。"},
        {FindEnd::TimeLimit, Language::English,
         "The search stopped after 10 seconds because answers kept arriving; the cards found "
         "until then are listed."},
        {FindEnd::AnswerLimit, Language::English,
         "The search stopped at 65536 answers; the cards found until then are listed."},
        {FindEnd::TimeLimit, Language::Chinese,
         "应答不断到达，查找在10秒后停止；列出的是此前找到的控制卡。"},
        {FindEnd::AnswerLimit, Language::Chinese,
         "查找在收到65536个应答后停止；列出的是此前找到的控制卡。"},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        // The bad answer's address is set for each case, but it may show up only in the BadAnswer
        // notes; a silent end gives an empty note.
        const SearchOutcome outcome{.end = c.end, .badAnswerFrom = *ParseIpv4("10.77.128.3")};
        EXPECT_EQ(SearchEndNote(outcome, limits), c.note);
    }
    SetLanguage(Language::English);
}

}  // namespace
