#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "cardlist/CardStore.h"
#include "link/LinkFailure.h"

struct StatusEntry {
    CardId id = 0;
    std::string ipAddress;  // the address when the pass started; rows are coloured by it
    LinkFailure failure = LinkFailure::None;  // on the failed list: why the card failed
    SecondTry secondTry = SecondTry::None;    // why it was tried again at a later second
};

// The three correction status lists of the last pass: the cards still being
// corrected, those that took the time and those that failed. The pass that owns them
// is the only one that changes them; everyone else reads.
class StatusLists {
public:
    const std::vector<StatusEntry>& Correcting() const { return m_correcting; }
    const std::vector<StatusEntry>& Succeeded() const { return m_succeeded; }
    const std::vector<StatusEntry>& Failed() const { return m_failed; }

    // A pass begins: the three lists are emptied and the entries put on the
    // correcting list, one per card.
    void Begin(std::vector<StatusEntry> entries);
    // A card's result, each in constant time: its entry leaves the correcting list
    // (whose order is not kept: the list is read as a set) for the end of the
    // succeeded list, or of the failed list, where it keeps why. A card not on the
    // correcting list gets an entry without an address. The entry where it now stands.
    const StatusEntry& RecordSuccess(CardId card, SecondTry secondTry = SecondTry::None);
    const StatusEntry& RecordFailure(CardId card, LinkFailure why,
                                     SecondTry secondTry = SecondTry::None);

private:
    // The card's entry, taken off the correcting list.
    StatusEntry Take(CardId card);

    std::vector<StatusEntry> m_correcting;
    std::vector<StatusEntry> m_succeeded;
    std::vector<StatusEntry> m_failed;
    // Where each card's entry is on the correcting list.
    std::unordered_map<CardId, std::size_t> m_correctingAt;
};
