/*
 * Keeps a record of successes and failures for each card address and reports the results that
 * change it. Results arrive through the listener the constructor adds to the pass. OnResult takes
 * address and failure from the pass's status lists, records them under a key of the log's own and
 * calls the change callback. PrintCards joins those records with the card store by address.
 */
#include "cli/ReachLog.h"

#include "cardlist/CardName.h"
#include "cli/TextTable.h"
#include "link/LinkFailureText.h"
#include "res/StringIds.h"

ReachLog::ReachLog(IpPass& pass, const CardStore& store, ChangeLine changed, const Clock& clock)
    : m_store(store), m_status(pass.Status()), m_changed(std::move(changed)), m_clock(clock) {
    pass.AddResultListener([this](const CorrectResult& result) { OnResult(result); });
}

void ReachLog::OnResult(const CorrectResult& result) {
    if (result.outcome == kOutcomeCountsOnly) {
        return;
    }
    const CardId card = result.card;
    const bool succeeded = result.outcome == kOutcomeSucceeded;
    // The result has just moved the card's entry to the end of its list.
    const std::vector<StatusEntry>& list = succeeded ? m_status.Succeeded() : m_status.Failed();
    // The list belongs to the pass, so its last entry counts only if it is this card's; otherwise
    // nothing is recorded.
    if (list.empty() || list.back().id != card) {
        return;
    }
    const std::string& address = list.back().ipAddress;
    const std::optional<std::size_t> index = m_store.IndexOf(card);
    const std::string shown = CardWithName(address, index ? m_store.At(*index).Name : "");
    // The first address gets key 1, the second 2. A known address keeps its key, as try_emplace
    // does not overwrite.
    const CardId key = m_keys.try_emplace(address, m_keys.size() + 1).first->second;
    m_reach.Record(key, list.back().failure, m_clock.LocalNow());
    const CardReach& reach = *m_reach.Find(key);
    if (!m_changed || !reach.Changed()) {
        return;
    }
    m_changed(succeeded ? FormatText(kFmtReachSucceeded, shown, ReachBits(&reach))
                        : FormatText(kFmtReachFailed, shown, LinkFailureText(list.back().failure),
                                     ReachBits(&reach)),
              succeeded);
}

void ReachLog::PrintCards(std::ostream& out) const {
    const Language language = CurrentLanguage();
    const std::array<std::string, 3> titles = ReachTitles(language);
    std::vector<std::vector<std::string>> rows = {
        {LoadResString(kTitleIpAddress), titles[0], titles[1], titles[2]}};
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        // A card without a recorded result still gets its row: it has no key, so both times are
        // passed as nothing and the reach as null.
        const auto key = m_keys.find(m_store.At(i).Ip());
        const CardReach* reach = key == m_keys.end() ? nullptr : m_reach.Find(key->second);
        rows.push_back(
            {m_store.At(i).Ip(), ReachTime(reach ? reach->lastSuccess : std::nullopt, language),
             ReachTime(reach ? reach->lastFailure : std::nullopt, language), ReachBits(reach)});
    }
    PrintTable(out, rows);
}
