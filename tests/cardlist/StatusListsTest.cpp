#include "cardlist/StatusLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Addresses(const std::vector<StatusEntry>& list) {
    std::vector<std::string> addresses;
    for (const StatusEntry& entry : list) {
        addresses.push_back(entry.ipAddress);
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

std::vector<StatusEntry> FiveCards() {
    return {{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}, {4, "10.0.0.4"}, {5, "10.0.0.5"}};
}

// Results in any order each take their own card off the correcting list, whichever
// entry has taken the place of another before.
TEST(StatusListsTest, EachResultMovesItsOwnCardWhateverTheOrder) {
    const std::vector<std::vector<CardId>> orders = {
        {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {1, 5, 2, 4, 3}, {3, 1, 5, 2, 4}};
    for (const std::vector<CardId>& order : orders) {
        StatusLists status;
        status.Begin(FiveCards());
        std::vector<std::string> succeeded;
        std::vector<std::string> failed;
        for (const CardId card : order) {
            const std::string address = "10.0.0." + std::to_string(card);
            const StatusEntry& moved = card % 2 == 0
                                           ? status.RecordFailure(card, LinkFailure::Refused)
                                           : status.RecordSuccess(card);
            EXPECT_EQ(moved.id, card);
            EXPECT_EQ(moved.ipAddress, address);
            (card % 2 == 0 ? failed : succeeded).push_back(address);
            EXPECT_EQ(status.Correcting().size(), 5 - succeeded.size() - failed.size());
            for (const StatusEntry& left : status.Correcting()) {
                EXPECT_NE(left.id, card);
            }
        }
        std::sort(succeeded.begin(), succeeded.end());
        std::sort(failed.begin(), failed.end());
        EXPECT_EQ(Addresses(status.Succeeded()), succeeded);
        EXPECT_EQ(Addresses(status.Failed()), failed);
        for (const StatusEntry& entry : status.Failed()) {
            EXPECT_EQ(entry.failure, LinkFailure::Refused);
        }
    }
}

// A result for a card that is not being corrected is kept, without an address; a
// new pass empties what the last one left.
TEST(StatusListsTest, UnknownCardsAndANewPass) {
    StatusLists status;
    status.Begin(FiveCards());
    status.RecordFailure(9, LinkFailure::NoReply);
    ASSERT_EQ(status.Failed().size(), 1u);
    EXPECT_EQ(status.Failed()[0].id, 9u);
    EXPECT_EQ(status.Failed()[0].ipAddress, "");
    EXPECT_EQ(status.Correcting().size(), 5u);
    status.RecordSuccess(2);
    status.RecordSuccess(2);  // a second result for the card: nothing left to take
    EXPECT_EQ(status.Correcting().size(), 4u);
    EXPECT_EQ(Addresses(status.Succeeded()), (std::vector<std::string>{"", "10.0.0.2"}));

    status.Begin({{7, "10.0.0.7"}});
    EXPECT_TRUE(status.Succeeded().empty());
    EXPECT_TRUE(status.Failed().empty());
    status.RecordSuccess(7);
    EXPECT_TRUE(status.Correcting().empty());
    EXPECT_EQ(Addresses(status.Succeeded()), (std::vector<std::string>{"10.0.0.7"}));
}

}  // namespace
