/*
 * Moves each card's entry from the correcting list to one of the two result lists, using an index
 * by card id to find it without a search.
 */
#include "cardlist/StatusLists.h"

void StatusLists::Begin(std::vector<StatusEntry> entries) {
    m_correcting = std::move(entries);
    m_succeeded.clear();
    m_failed.clear();
    m_correctingAt.clear();
    m_correctingAt.reserve(m_correcting.size());
    for (std::size_t i = 0; i < m_correcting.size(); ++i) {
        m_correctingAt[m_correcting[i].id] = i;
    }
}

// The reference holds until the next success is recorded or Begin runs, as either may move the
// entries.
const StatusEntry& StatusLists::RecordSuccess(CardId card, SecondTry secondTry) {
    m_succeeded.push_back(Take(card));
    m_succeeded.back().secondTry = secondTry;
    return m_succeeded.back();
}

const StatusEntry& StatusLists::RecordFailure(CardId card, LinkFailure why, SecondTry secondTry) {
    m_failed.push_back(Take(card));
    m_failed.back().failure = why;
    m_failed.back().secondTry = secondTry;
    return m_failed.back();
}

StatusEntry StatusLists::Take(CardId card) {
    const auto at = m_correctingAt.find(card);
    if (at == m_correctingAt.end()) {
        return {card, {}};
    }
    const std::size_t index = at->second;
    m_correctingAt.erase(at);
    StatusEntry entry = std::move(m_correcting[index]);
    // The last entry takes its place: no shifting of thousands of entries.
    if (index + 1 != m_correcting.size()) {
        // Taking A from A, B, C puts C at index 0, so its index must follow. Doing this for the
        // last entry would put the erased id back.
        m_correcting[index] = std::move(m_correcting.back());
        m_correctingAt[m_correcting[index].id] = index;
    }
    m_correcting.pop_back();
    return entry;
}
