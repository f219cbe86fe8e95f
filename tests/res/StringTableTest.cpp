/*
 * Checks the program's text table: which language the environment selects, which text a number
 * gives, and how values are put into a text. Declared turns a format's C++ type, and Conversions a
 * printf text, into the same short string of letters, so that a sweep over the numbers can compare
 * what the code passes with what the text expects. The chosen language and the locale variables
 * belong to the whole process, not to one test, so a test sets what it depends on before it reads
 * a text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "res/StringIds.h"
#include "res/StringTable.h"
#include "tests/support/Environment.h"

namespace {

// A format's number and the conversions its type declares ("dd", "s").
template <typename... Values>
std::pair<int, std::string> Declared(TextFormat<Values...> format) {
    // The pack expands to one letter for each value type: int gives 'd' and every other type gives
    // 's'. A format of an int followed by a string therefore yields "ds", and a format without
    // values yields an empty string.
    return {format.id, std::string{(std::is_same_v<Values, int> ? 'd' : 's')...}};
}

// The conversion letters of a printf text, in order; %% is none.
std::string Conversions(const std::string& text) {
    // Only the character right after the percent sign is taken, so a width or flag would be
    // recorded in place of the letter: "%5d" gives "5" and would not match a declared "d".
    std::string letters;
    // Stepping on by two passes over both characters of a conversion, so the second sign of "%%"
    // is not taken for the start of another one: "%s%d%%" gives "sd", and "%%d" gives nothing. A
    // lone percent sign at the very end stops the loop, as no letter follows it.
    for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size();
         at = text.find('%', at + 2)) {
        if (text[at + 1] != '%') {
            letters += text[at + 1];
        }
    }
    return letters;
}

// Clears the three locale variables after each test, so that a locale set here does not reach
// tests that run later in the same process.
class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        UnsetEnvironment("LC_ALL");
        UnsetEnvironment("LC_MESSAGES");
        UnsetEnvironment("LANG");
    }
};

TEST_F(LocaleTest, FollowsTheFirstLocaleVariableThatIsSet) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    // The columns stand in order of precedence: LC_ALL beats LC_MESSAGES, which beats LANG. A null
    // pointer leaves the variable unset. The last row has LC_ALL set to an empty string, which
    // counts as not set, so LANG decides; its "zh_SG" also shows that no encoding suffix is
    // needed.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
        {nullptr, nullptr, "zh_TW.UTF-8", Language::Chinese},
        {nullptr, nullptr, "en_GB.UTF-8", Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", Language::Chinese},
        {"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English},
        {"", nullptr, "zh_SG", Language::Chinese},
    };
    for (const Case& c : cases) {
        // Called by hand because each case needs a clean start. Without it a variable of the
        // previous case, or one inherited from the shell that started the tests, would still be
        // there where the table says null.
        TearDown();
        // The test is on the pointer, not on the text, so the empty string of the last case does
        // get set.
        if (c.lcAll)
            SetEnvironment("LC_ALL", c.lcAll);
        if (c.lcMessages)
            SetEnvironment("LC_MESSAGES", c.lcMessages);
        if (c.lang)
            SetEnvironment("LANG", c.lang);
        EXPECT_EQ(LanguageFromEnvironment(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// The language is passed in, so neither the locale nor an earlier SetLanguage matters here. The
// texts come back raw, with their conversions still unfilled, as 521 and 574 show.
TEST(StringTable, AnswersByNumberInEitherLanguage) {
    EXPECT_EQ(LoadResString(121, Language::English), "No control card found");
    EXPECT_EQ(LoadResString(121, Language::Chinese), "没有查找到控制卡");
    EXPECT_EQ(LoadResString(521, Language::English),
              "Status: Correcting－%d Succeed－%d Failed－%d");
    EXPECT_EQ(LoadResString(574, Language::Chinese), "加载失败，配置文件信息有误%s");
}

// A number without an entry is no error but gives an empty text. The tests below build on this:
// they take an empty text as the sign of a missing entry and may ask for numbers that do not
// exist.
TEST(StringTable, UnknownNumberGivesEmptyText) {
    EXPECT_EQ(LoadResString(109, Language::English), "");
    EXPECT_EQ(LoadResString(0, Language::Chinese), "");
    EXPECT_EQ(LoadResString(99999, Language::English), "");
}

// A number that lacks its text in one of the languages gives an empty string, and the failure
// prints that number. When the program starts to use another plain text, its number belongs in
// this list.
TEST(StringTable, EveryNumberTheProgramUsesHasBothTexts) {
    const int used[] = {117, 118, 119, 120, 121, 122, 123, 124, 125, 301, 302, 303, 389, 468, 469,
                        486, 487, 488, 490, 491, 515, 516, 520, 521, 522, 523, 524, 539, 540, 541,
                        542, 558, 559, 563, 564, 565, 566, 567, 568, 569, 570, 571, 573, 574, 575,
                        576, 580, 581, 582, 640, 641, 642, 643, 644, 645, 650, 651, 653, 654};
    for (int id : used) {
        EXPECT_FALSE(LoadResString(id, Language::English).empty()) << id;
        EXPECT_FALSE(LoadResString(id, Language::Chinese).empty()) << id;
    }
}

// Every entry with a conversion is a declared format, and holds in both languages the
// conversions its type takes, in order.
TEST(StringTable, EveryFormatHoldsTheConversionsOfItsValues) {
    // Keyed by number, so the sweep below can look up what each text should hold. A new format has
    // to be added here: a text with a conversion whose number is not in the map is compared with
    // an empty string and fails.
    const std::map<int, std::string> formats = {
        Declared(kFmtSearchTimeLimit),
        Declared(kFmtSearchAnswerLimit),
        Declared(kFmtBadAnswer),
        Declared(kFmtCardsAdded),
        Declared(kFmtAlreadyListed),
        Declared(kFmtNotWritten),
        Declared(kFmtLoadFailed),
        Declared(kFmtKeptAs),
        Declared(kFmtKeptEarlier),
        Declared(kFmtChangeNotSaved),
        Declared(kFmtPassCounts),
        Declared(kFmtCountdown),
        Declared(kFmtTimeStopped),
        Declared(kFmtConnectionFailed),
        Declared(kFmtCardFailedWhy),
        Declared(kFmtCardSucceededLater),
        Declared(kFmtSecondTries),
        Declared(kFmtFailureWhy),
        Declared(kFmtCorrectedAtOnce),
        Declared(kFmtCorrectionUnderWay),
        Declared(kFmtReloadWaits),
        Declared(kFmtNotReloaded),
        Declared(kFmtReloaded),
        Declared(kFmtIntervalKept),
        Declared(kFmtStateNotWritten),
        Declared(kFmtStateWrittenAgain),
        Declared(kFmtReachSucceeded),
        Declared(kFmtReachFailed),
        Declared(kFmtCardSucceeded),
        Declared(kFmtCardFailed),
        Declared(kFmtIpPassTotals),
        Declared(kFmtUnknownModel),
        Declared(kFmtPortNotNumber),
        Declared(kFmtPortOutOfRange),
        Declared(kFmtHeaderUnknownColumn),
        Declared(kFmtHeaderNoIp),
        Declared(kFmtFieldCount),
        Declared(kFmtBadJsonAtLine),
        Declared(kFmtBadJson),
        Declared(kFmtUnknownField),
        Declared(kFmtFieldNotText),
        Declared(kFmtNoCardAtIndex),
        Declared(kFmtCannotRead),
        Declared(kFmtLineProblem),
        Declared(kFmtImportRefused),
        Declared(kFmtImported),
        Declared(kFmtImportedRefused),
        Declared(kFmtCannotWrite),
        Declared(kFmtNoBroadcastSocket),
        Declared(kFmtAddedFound),
        Declared(kFmtSerialNoPermission),
        Declared(kFmtSerialInUse),
        Declared(kFmtNotSerial),
        Declared(kFmtLineNotSetUp),
        Declared(kFmtNoSerialDevice),
        Declared(kFmtCardAddressSucceeded),
        Declared(kFmtCardAddressFailed),
        Declared(kFmtNothingWritten),
        Declared(kFmtBoxCannotWrite),
        Declared(kFmtBoxCannotRead),
        Declared(kFmtNothingImportedFrom),
        Declared(kFmtCardsImported),
        Declared(kFmtAtLine),
        Declared(kFmtRunRunning),
        Declared(kFmtLastBroadcast),
        Declared(kFmtLastPassEnded),
        Declared(kFmtLastPassUnderWay),
        Declared(kFmtStateUnreadable),
        Declared(kFmtClockState),
        Declared(kFmtFileLeftAlone),
        Declared(kFmtFileLocked),
        Declared(kFmtForeignLink),
        Declared(kFmtNotAFileToWrite),
        Declared(kFmtChangedWhileWritten),
        Declared(kFmtOverLimit),
        Declared(kFmtValueNotWritten),
        Declared(kFmtUtf16File),
        Declared(kFmtCardNoLongerListed),
        Declared(kFmtHistoryLeftOut),
        Declared(kFmtHistoryDamaged),
        Declared(kFmtHistoryNotWritten),
        Declared(kFmtPassEndedLine),
        Declared(kFmtCardListNotLoaded),
        Declared(kFmtBadCardAddress),
        Declared(kFmtMetricsNotWritten),
        Declared(kFmtSystemState),
        Declared(kFmtUserState),
        Declared(kFmtStateDamaged),
        Declared(kFmtNoSettingsFile),
        Declared(kFmtSettingsCreated),
        Declared(kFmtSkippedDatagrams),
        Declared(kFmtRunAlreadyRunning),
        Declared(kFmtRunNotLocked),
        Declared(kFmtNotACardName),
        Declared(kFmtNoCardAtAddress),
        Declared(kFmtAddressOfCards),
        Declared(kFmtIndexHoldsOther),
        Declared(kFmtComNumberRange),
        Declared(kFmtNotTheIndexAddress),
        Declared(kFmtServiceInstalled),
        Declared(kFmtServiceRemoved),
        Declared(kFmtServiceReloadAsked),
        Declared(kFmtServiceNotInstalled),
        Declared(kFmtServiceNotRemoved),
        Declared(kFmtServiceNotReloaded),
        Declared(kFmtNotStartedAsService),
        Declared(kFmtServiceNotRestarted),
        Declared(kFmtNameTooLong),
        Declared(kFmtNameNeedsUtf8File),
        Declared(kFmtNotARange),
        Declared(kFmtRangeTooLarge),
        Declared(kFmtRangeProgress),
        Declared(kFmtReplaced),
        Declared(kFmtClashes),
        Declared(kFmtInventoryFound),
        Declared(kFmtInventoryMissing),
        Declared(kFmtInventoryUnlisted),
        Declared(kFmtInventoryClash),
        Declared(kFmtInventoryReplaced),
        Declared(kFmtInventoryGone),
        Declared(kFmtInventoryStatus),
        Declared(kFmtNotCardAddresses),
        Declared(kFmtSerialProgress),
    };
    // Walks the numbers 0 to 9999 rather than the map, so a text with a conversion that nobody
    // declared is found too. Text 521 yields "ddd" and so needs a declared format with that number
    // and three int values. A number without an entry gives no letters and matches the empty
    // string.
    for (int id = 0; id < 10000; ++id) {
        for (Language language : {Language::English, Language::Chinese}) {
            const std::string text = LoadResString(id, language);
            const auto format = formats.find(id);
            EXPECT_EQ(Conversions(text), format != formats.end() ? format->second : "")
                << id << ": " << text;
        }
    }
}

// The command line's and the service's English texts are plain ASCII, and a value
// stands apart from the word before it; only the window's own texts keep their
// full-width punctuation (its status line, "Current Time：") and ellipses (its menu)
// and its one value that follows a word ("...information error%s").
TEST(StringTable, EnglishTextsOutsideTheWindowArePlain) {
    // These numbers are left out of both checks below, the one for ASCII and the one for spacing.
    const std::set<int> window = {122, 521, 565, 567, 571, 574, 770, 771};
    // Finds a letter directly followed by a value: "error%s" matches, while "list: %s" does not,
    // because a space stands before the conversion.
    const std::regex valueAfterWord("[A-Za-z]%[sd]");
    for (int id = 0; id < 10000; ++id) {
        const std::string text = LoadResString(id, Language::English);
        if (text.empty() || window.contains(id)) {
            continue;
        }
        // The cast matters where char is signed: a byte of a UTF-8 sequence, such as 0xEF, would
        // be negative there, hence below 0x80, and would pass as ASCII.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << id << ": " << text;
        // "every %d s%s": the second value is a clause of its own, or nothing.
        if (id != 790) {
            EXPECT_FALSE(std::regex_search(text, valueAfterWord)) << id << ": " << text;
        }
    }
}

TEST(StringTable, FormatTextFillsTheConversionsInOrder) {
    // FormatText takes no language, so the one chosen here decides which text is filled.
    SetLanguage(Language::English);
    EXPECT_EQ(FormatText(kFmtNotWritten, "/etc/Set.ini", "Permission denied"),
              "Cannot write /etc/Set.ini: Permission denied");
    // The text has one conversion of each type, so this also shows that mixed values keep their
    // order and that a negative number keeps its sign.
    EXPECT_EQ(FormatText(kFmtCountdown, "13:45:10", -3),
              "The current time:13:45:10 seconds leaving -3");
    // A value is put in as it stands, even when it looks like a conversion.
    EXPECT_EQ(FormatText(kFmtAlreadyListed, "%s%d%%"), "Already in the card list: %s%d%%");
    SetLanguage(Language::Chinese);
    EXPECT_EQ(FormatText(kFmtPassCounts, 0, 3, 1), "状态：校时中-0  成功-3  失败-1");
    // Puts English back, since the choice would otherwise outlast this test.
    SetLanguage(Language::English);
}

// LANG asks for Chinese while SetLanguage asks for English, so the first answer shows which of the
// two wins. The second shows that a later call replaces the earlier choice.
TEST(StringTable, SetLanguageOverridesTheLocale) {
    SetEnvironment("LANG", "zh_CN.UTF-8");
    SetLanguage(Language::English);
    EXPECT_EQ(LoadResString(119), "Tip");
    SetLanguage(Language::Chinese);
    EXPECT_EQ(LoadResString(119), "提示");
    UnsetEnvironment("LANG");
}

}  // namespace
