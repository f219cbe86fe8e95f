/*
 * Checks how one row of the card list is derived from a card: the status its address has in the
 * lists of a correction pass, the background for that status, and the texts of its three cells.
 * The status cases drive a StatusLists as a pass does, first Begin with the cards, then a result
 * by id, and at last ask StatusOf about an address text. The colour and cell tests need no pass
 * and call RowBackground and CardCells directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardlist/CardRows.h"

namespace {

// A case gives the end state of a pass. The three vectors hold cards, not distinct addresses, so
// one text may stand in two of them; that is how the cases pin which list wins.
struct StatusCase {
    const char* name;
    std::vector<std::string> succeeded;
    std::vector<std::string> failed;
    std::vector<std::string> correcting;
    const char* address;
    RowStatus status;
    SecondTry secondTry = SecondTry::None;  // of the succeeded cards
};

class RowStatusTest : public testing::TestWithParam<StatusCase> {};

// The cards of a pass, in the order succeeded, failed, correcting: all begin on the
// correcting list, and the first two kinds have their results.
TEST_P(RowStatusTest, TheFirstListHoldingTheAddressTextWins) {
    std::vector<StatusEntry> entries;
    for (const auto* ips : {&GetParam().succeeded, &GetParam().failed, &GetParam().correcting}) {
        for (const std::string& ip : *ips) {
            // The size is read before the entry goes in, so the ids run 1, 2, 3 in push order.
            entries.push_back({entries.size() + 1, ip});
        }
    }
    StatusLists status;
    status.Begin(entries);
    // The id runs on through both loops and so follows the push order: with one succeeded and one
    // failed card, the success gets id 1 and the failure id 2. Cards after those get no result and
    // stay on the correcting list.
    CardId id = 1;
    for (std::size_t i = 0; i < GetParam().succeeded.size(); ++i) {
        status.RecordSuccess(id++, GetParam().secondTry);
    }
    for (std::size_t i = 0; i < GetParam().failed.size(); ++i) {
        status.RecordFailure(id++, LinkFailure::NoReply);
    }
    EXPECT_EQ(StatusOf(status, GetParam().address), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowStatusTest,
    testing::Values(
        StatusCase{"NoPass", {}, {}, {}, "10.0.0.1", RowStatus::None},
        StatusCase{
            "PassStart", {}, {}, {"10.0.0.2", "10.0.0.1"}, "10.0.0.1", RowStatus::Correcting},
        StatusCase{"Succeeded", {"10.0.0.1"}, {"10.0.0.2"}, {}, "10.0.0.1", RowStatus::Succeeded},
        StatusCase{"Failed", {"10.0.0.1"}, {"10.0.0.2"}, {}, "10.0.0.2", RowStatus::Failed},
        StatusCase{"SucceededAtALaterSecond",
                   {"10.0.0.1"},
                   {},
                   {},
                   "10.0.0.1",
                   RowStatus::SucceededLater,
                   SecondTry::Unresolved},
        // Two cards of one address: one failed, the other still under way.
        StatusCase{"FailedBeforeCorrecting",
                   {},
                   {"10.0.0.1"},
                   {"10.0.0.1"},
                   "10.0.0.1",
                   RowStatus::Failed},
        StatusCase{"SucceededBeforeFailed",
                   {"10.0.0.1"},
                   {"10.0.0.1"},
                   {},
                   "10.0.0.1",
                   RowStatus::Succeeded},
        StatusCase{
            "AddressesAreTexts", {"192.168.1.10"}, {}, {}, "192.168.001.010", RowStatus::None},
        StatusCase{
            "NotOnAnyList", {"10.0.0.1"}, {"10.0.0.2"}, {"10.0.0.3"}, "10.0.0.4", RowStatus::None}),
    [](const auto& info) { return info.param.name; });

TEST(RowColourTest, GreenRedYellowOrTheListsOwn) {
    // An empty optional means that the row has no background of its own.
    EXPECT_FALSE(RowBackground(RowStatus::None));
    const std::pair<RowStatus, RowColour> colours[] = {{RowStatus::Succeeded, {0, 255, 0}},
                                                       {RowStatus::SucceededLater, {160, 240, 160}},
                                                       {RowStatus::Failed, {255, 0, 0}},
                                                       {RowStatus::Correcting, {255, 255, 0}}};
    for (const auto& [status, colour] : colours) {
        const std::optional<RowColour> background = RowBackground(status);
        ASSERT_TRUE(background);
        EXPECT_EQ(background->red, colour.red);
        EXPECT_EQ(background->green, colour.green);
        EXPECT_EQ(background->blue, colour.blue);
    }
}

TEST(CardCellsTest, ModelNameAddressAndPort) {
    ScreenInfo record;
    record.CardType = 31;
    // Larger than 16 bits can hold: a port cut to 16 bits would show as 4464.
    record.NetPort = 70000;
    record.SetIp("192.168.1.10");
    EXPECT_EQ(CardCells(record), (std::array<std::string, 3>{"LM3100", "192.168.1.10", "70000"}));
    // Types without a model name give an empty first cell; 24 is just past 23, the type of LM2300.
    for (const int type : {0, 1, 24, -1}) {
        record.CardType = type;
        EXPECT_EQ(CardCells(record)[0], "") << type;
    }
}

}  // namespace
