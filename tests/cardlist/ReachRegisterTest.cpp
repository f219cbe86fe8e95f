/*
 * Checks the register that keeps each card's recent link outcomes, and the texts made from it. The
 * tests record outcomes through Record with made-up local times, look a card up with Find, and
 * compare the eight-character bits, the changed flag or the full text. The last test also switches
 * the shared language setting and puts it back to English for whatever runs next.
 */
#include <gtest/gtest.h>

#include <string>

#include "cardlist/ReachRegister.h"

namespace {

// tm_year counts from 1900 and tm_mon from 0, so 126, 11 and 16 give the 2026-12-16 expected in
// the texts.
std::tm At(int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 16;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// Records the outcomes of a text of '+' and '-' (no reply) for one card, a minute
// apart.
void Feed(ReachRegister& reach, CardId card, const std::string& outcomes) {
    // The longest text fed here has ten outcomes, so the minutes run from 0 to 9 and stay in
    // range.
    int minute = 0;
    for (const char outcome : outcomes) {
        reach.Record(card, outcome == '+' ? LinkFailure::None : LinkFailure::NoReply,
                     At(2, minute++, 0));
    }
}

// Ten outcomes in "--+++++++-" push out the two oldest, which leaves "+++++++-"; fewer than eight
// are padded with dots on the left.
TEST(ReachRegisterTest, EightNewestOutcomesNewestOnTheRight) {
    const struct {
        std::string outcomes;
        std::string bits;
    } cases[] = {
        {"", "........"},         {"+", ".......+"},          {"+-", "......+-"},
        {"++++++++", "++++++++"}, {"--+++++++-", "+++++++-"}, {"+---------", "--------"},
    };
    for (const auto& c : cases) {
        ReachRegister reach;
        Feed(reach, 7, c.outcomes);
        EXPECT_EQ(ReachBits(reach.Find(7)), c.bits) << c.outcomes;
    }
}

TEST(ReachRegisterTest, ChangedWhenTheNewestDiffersOrIsTheFirst) {
    const struct {
        std::string outcomes;
        bool changed;
    } cases[] = {{"+", true},  {"-", true},  {"++", false},        {"--", false},
                 {"+-", true}, {"-+", true}, {"+++++++++", false}, {"---------+", true}};
    for (const auto& c : cases) {
        ReachRegister reach;
        Feed(reach, 1, c.outcomes);
        // Find gives null for a card without a record, so each case needs at least one outcome
        // before this dereference.
        EXPECT_EQ(reach.Find(1)->Changed(), c.changed) << c.outcomes;
    }
}

// The last failure says why, in the language of the texts; a success after it leaves
// it as it was.
TEST(ReachRegisterTest, CardsAreKeptApartAndTimesFollowTheirOutcomes) {
    SetLanguage(Language::English);
    ReachRegister reach;
    EXPECT_EQ(reach.Find(1), nullptr);
    reach.Record(1, LinkFailure::None, At(2, 0, 5));
    reach.Record(2, LinkFailure::BadCrc, At(2, 0, 6));
    reach.Record(1, LinkFailure::Refused, At(2, 1, 5));
    reach.Record(1, LinkFailure::None, At(2, 2, 5));

    EXPECT_EQ(ReachText(reach.Find(1), Language::English),
              "Last success: 2026-12-16 02:02:05\n"
              "Last failure: 2026-12-16 02:01:05 (the card refused the request)\n"
              "Last eight passes: .....+-+");
    EXPECT_EQ(ReachText(reach.Find(2), Language::English),
              "Last success: never\n"
              "Last failure: 2026-12-16 02:00:06 (the reply failed its CRC check)\n"
              "Last eight passes: .......-");
    EXPECT_EQ(ReachText(reach.Find(3), Language::Chinese),
              "上次成功：无\n上次失败：无\n最近八次：........");
    SetLanguage(Language::Chinese);
    EXPECT_EQ(
        ReachText(reach.Find(2), Language::Chinese),
        "上次成功：无\n上次失败：2026-12-16 02:00:06（应答的CRC校验错误）\n最近八次：.......-");
    SetLanguage(Language::English);
}

}  // namespace
