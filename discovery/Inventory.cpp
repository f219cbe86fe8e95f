/*
 * Keeps a picture of the listed and found cards from one search to the next and reports what
 * changed. Take matches the search's cards with the store by address, gives each address one
 * state, and compares that with the state the last call left in m_entries. Listed cards come first
 * in store order, then the unlisted ones in the order found. Counts sums up the states of the
 * latest picture.
 */
#include "discovery/Inventory.h"

#include "cardlist/CardName.h"
#include "cardlist/CardStore.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// The state of a found card, listed or not.
InventoryState StateOf(const FoundCard& card, bool listed) {
    // A clash outranks the rest, because with two cards on one address neither the listing nor the
    // hardware address tells which one answered.
    if (card.clash) {
        return InventoryState::Clash;
    }
    if (!listed) {
        return InventoryState::Unlisted;
    }
    return card.replacedMac.empty() ? InventoryState::Found : InventoryState::Replaced;
}

// The card is null for a missing entry. The flag in the result is true for missing, clash and
// replaced, and false for found and unlisted.
InventoryChange ChangeOf(const InventoryEntry& entry, const FoundCard* card) {
    const std::string shown = CardWithName(entry.address, entry.name);
    switch (entry.state) {
        case InventoryState::Found:
            return {FormatText(kFmtInventoryFound, shown), false};
        case InventoryState::Missing:
            return {FormatText(kFmtInventoryMissing, shown), true};
        case InventoryState::Unlisted:
            return {FormatText(kFmtInventoryUnlisted,
                               entry.mac.empty() ? shown : shown + " (MAC " + entry.mac + ")"),
                    false};
        case InventoryState::Clash:
            return {FormatText(kFmtInventoryClash, shown), true};
        case InventoryState::Replaced:
            return {FormatText(kFmtInventoryReplaced, shown,
                               card != nullptr ? card->replacedMac : "", entry.mac),
                    true};
    }
    return {};
}

}  // namespace

const char* InventoryStateWord(InventoryState state) {
    // Indexed by the enum's value, so the words must stay in the order of its enumerators.
    static constexpr const char* kWords[kInventoryStates] = {"found", "missing", "unlisted",
                                                             "clash", "replaced"};
    return kWords[static_cast<std::size_t>(state)];
}

std::vector<InventoryChange> Inventory::Take(const std::vector<FoundCard>& cards,
                                             const CardStore& store) {
    std::map<std::string, InventoryState> before;
    for (const InventoryEntry& entry : m_entries) {
        // Taken from the old entries before they are replaced at the end.
        before[entry.address] = entry.state;
    }
    std::map<std::string, const FoundCard*> found;
    for (const FoundCard& card : cards) {
        // When two cards have the same address, emplace keeps the first. The pointers lead into
        // the caller's list and are used only during this call.
        found.emplace(card.IpText(), &card);
    }
    std::vector<InventoryEntry> entries;
    std::vector<const FoundCard*> cardOf;
    std::map<std::string, bool> taken;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const ScreenInfo& record = store.At(i);
        const auto bytes = IpAddressBytes(record.Ip());
        if (!bytes) {
            continue;
        }
        // Rebuilt from the parsed bytes so that it has the same form as IpText, the key of found.
        const std::string address = std::to_string((*bytes)[0]) + "." +
                                    std::to_string((*bytes)[1]) + "." +
                                    std::to_string((*bytes)[2]) + "." + std::to_string((*bytes)[3]);
        if (!taken.emplace(address, true).second) {
            continue;  // two sections of one address stand for one card here
        }
        const auto it = found.find(address);
        const FoundCard* card = it == found.end() ? nullptr : it->second;
        entries.push_back({address, record.Name,
                           card ? StateOf(*card, true) : InventoryState::Missing,
                           card ? card->mac : ""});
        cardOf.push_back(card);
    }
    for (const FoundCard& card : cards) {
        const std::string address = card.IpText();
        // Passes over cards already entered as listed ones, and further cards of an address
        // already entered.
        if (!taken.emplace(address, true).second) {
            continue;
        }
        entries.push_back({address, "", StateOf(card, false), card.mac});
        cardOf.push_back(&card);
    }
    std::vector<InventoryChange> changes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto was = before.find(entries[i].address);
        // An address not seen before is reported unless it is simply found: a first search that
        // finds every listed card, without clash or replacement, reports none of them, while a
        // missing one is reported at once. A state that lasts is not repeated.
        const bool changed = was == before.end() ? entries[i].state != InventoryState::Found
                                                 : was->second != entries[i].state;
        if (changed) {
            changes.push_back(ChangeOf(entries[i], cardOf[i]));
        }
    }
    // An unlisted card that is no longer found leaves the inventory: said once.
    for (const InventoryEntry& entry : m_entries) {
        // A listed card that vanishes needs no such case, as it stays in the entries as missing.
        if (entry.state == InventoryState::Unlisted && taken.count(entry.address) == 0) {
            changes.push_back({FormatText(kFmtInventoryGone, entry.address), false});
        }
    }
    // Must come after both loops above, which still need the previous entries.
    m_entries = std::move(entries);
    m_searched = true;
    return changes;
}

std::array<std::size_t, kInventoryStates> Inventory::Counts() const {
    std::array<std::size_t, kInventoryStates> counts{};
    for (const InventoryEntry& entry : m_entries) {
        ++counts[static_cast<std::size_t>(entry.state)];
    }
    return counts;
}
