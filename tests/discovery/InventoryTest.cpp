/*
 * Checks that comparing a search's finds with the stored card list reports changes of state and
 * not the states themselves. One Inventory is fed three searches in a row, and each expectation
 * rests on what the search before left behind, so their order matters. The second search repeats
 * the first, except that .9 comes without its MAC, and must yield no line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "discovery/Inventory.h"
#include "tests/cardlist/TempDir.h"

namespace {

// A card's state is steered by these arguments: clash marks an address shared by two cards, and a
// non-empty replacedMac marks a card that took another's place.
FoundCard Found(std::uint8_t last, std::string mac = "", bool clash = false,
                std::string replacedMac = "") {
    FoundCard card;
    card.ip = {10, 78, 0, last};
    card.mac = std::move(mac);
    card.clash = clash;
    card.replacedMac = std::move(replacedMac);
    return card;
}

// Puts the severity in front of the text, so that one comparison covers severity, wording and
// order.
std::vector<std::string> Lines(const std::vector<InventoryChange>& changes) {
    std::vector<std::string> lines;
    for (const InventoryChange& change : changes) {
        lines.push_back(std::string(change.warning ? "warning " : "notice ") + change.line);
    }
    return lines;
}

// Listed: .1 (named), .2, .3, .4. Each search gives every card its state; the journal
// hears of each change once, the first search of every card that is not found.
TEST(InventoryTest, EachChangeOfACardsStateIsSaidOnce) {
    // Declared before the store, so it is destroyed after it.
    TempDir dir;
    WriteBytes(dir.File("Set.ini"),
               "[INIT]\nnCount=4\n[Screen1]\nIpAddress=10.78.0.1\nName=东门\n"
               "[Screen2]\nIpAddress=10.78.0.2\n[Screen3]\nIpAddress=10.78.0.3\n"
               "[Screen4]\nIpAddress=10.78.0.04\n");
    CardStore store(dir.File("Set.ini"));
    ASSERT_EQ(store.LoadCardList(), std::nullopt);
    Inventory inventory;

    EXPECT_EQ(Lines(inventory.Take({Found(1), Found(3, "", true), Found(3, "", true),
                                    Found(4, "02-4C-00-00-00-99", false, "02-4C-0A-4E-00-04"),
                                    Found(9, "02-4C-0A-4E-00-09")},
                                   store)),
              (std::vector<std::string>{
                  "warning inventory: 10.78.0.2 is listed and not found",
                  "warning inventory: two cards answer from 10.78.0.3",
                  "warning inventory: 10.78.0.4 was replaced: it answered with 02-4C-0A-4E-00-04 "
                  "before, now with 02-4C-00-00-00-99",
                  "notice inventory: 10.78.0.9 (MAC 02-4C-0A-4E-00-09) is found and not listed"}));
    // One card in each state: .1 found, .2 missing, .3 clashing, .4 replaced, .9 not listed. The
    // two answers from .3 make one entry, which also gives the five entries below.
    EXPECT_EQ(inventory.Counts(), (std::array<std::size_t, kInventoryStates>{1, 1, 1, 1, 1}));
    ASSERT_EQ(inventory.Entries().size(), 5u);
    EXPECT_EQ(inventory.Entries()[0].name, "东门");

    // Nothing changed: nothing said.
    EXPECT_TRUE(inventory
                    .Take({Found(1), Found(3, "", true), Found(3, "", true),
                           Found(4, "02-4C-00-00-00-99", false, "02-4C-0A-4E-00-04"), Found(9)},
                          store)
                    .empty());

    // Here .1 goes missing, .2 to .4 return to plain found, and .9 disappears. Being unlisted, .9
    // leaves no state behind, so the counts below add up to four: three found and one missing.
    EXPECT_EQ(Lines(inventory.Take({Found(2), Found(3), Found(4, "02-4C-00-00-00-99")}, store)),
              (std::vector<std::string>{
                  "warning inventory: 10.78.0.1 (东门) is listed and not found",
                  "notice inventory: 10.78.0.2 is found", "notice inventory: 10.78.0.3 is found",
                  "notice inventory: 10.78.0.4 is found",
                  "notice inventory: 10.78.0.9, not listed, is no longer "
                  "found"}));
    EXPECT_EQ(inventory.Counts(), (std::array<std::size_t, kInventoryStates>{3, 1, 0, 0, 0}));
}

}  // namespace
