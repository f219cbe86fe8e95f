#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>

#include "cardlist/ReachRegister.h"
#include "correction/IpPass.h"
#include "link/Clock.h"

// The reach of every card address over the passes of one run of the command line,
// recorded from the results of its IP pass.
class ReachLog {
public:
    // Told of each result that differs from the card's result before it, and of a
    // card's first: a line naming the card, the result (a failure with why) and the
    // eight outcomes, and whether the card took the time.
    using ChangeLine = std::function<void(const std::string& line, bool succeeded)>;

    // Records every result of the pass from now on, at the clock's local time. The
    // log must outlive the results the pass handles.
    ReachLog(IpPass& pass, const CardStore& store, ChangeLine changed = {},
             const Clock& clock = Clock::System());
    ReachLog(const ReachLog&) = delete;
    ReachLog& operator=(const ReachLog&) = delete;

    // A title line, then one line per card of the store, in list order: address, last
    // success, last failure, the eight outcomes; in the language of the messages.
    void PrintCards(std::ostream& out) const;

private:
    void OnResult(const CorrectResult& result);

    const CardStore& m_store;
    const StatusLists& m_status;
    ChangeLine m_changed;
    const Clock& m_clock;
    // Kept by address, not by the store's identities: run's reload numbers the cards
    // of the new list afresh.
    std::unordered_map<std::string, CardId> m_keys;
    ReachRegister m_reach;
};
