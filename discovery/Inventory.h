#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "discovery/FoundCard.h"

class CardStore;

// What a search says of one address, against the card list.
enum class InventoryState {
    Found,     // listed and found
    Missing,   // listed and not found
    Unlisted,  // found and not listed
    Clash,     // two cards answer from it
    Replaced,  // listed, and answered with another hardware address than last seen
};
constexpr std::size_t kInventoryStates = 5;

// "found", "missing", "unlisted", "clash", "replaced": the word of status --json and of
// the metrics' state label.
const char* InventoryStateWord(InventoryState state);

struct InventoryEntry {
    std::string address;  // "10.78.0.1"
    std::string name;     // the card list's name, empty for none or an unlisted card
    InventoryState state = InventoryState::Found;
    std::string mac;  // as found; empty when not found or not resolved

    bool operator==(const InventoryEntry&) const = default;
};

// One change an inventory saw, as a journal line and how much it matters: a card
// missing, clashing or replaced is a warning, a new card or one back a notice.
struct InventoryChange {
    std::string line;
    bool warning = false;
};

// The cards the service's searches find, compared with the card list: each search
// gives every listed card and every found card its state, and the changes since the
// search before.
class Inventory {
public:
    // Takes one search's cards (marked by MarkFoundCards) against the list; the
    // changes, in list order then found order. The first search reports every card
    // that is not Found.
    std::vector<InventoryChange> Take(const std::vector<FoundCard>& cards, const CardStore& store);

    bool Searched() const { return m_searched; }
    // Listed cards in list order, then the unlisted in found order.
    const std::vector<InventoryEntry>& Entries() const { return m_entries; }
    std::array<std::size_t, kInventoryStates> Counts() const;

private:
    bool m_searched = false;
    std::vector<InventoryEntry> m_entries;
};
