#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

#include "cardlist/CardStore.h"
#include "link/LinkFailure.h"
#include "res/StringTable.h"

// What the correction passes told about one card: when it last took the time, when it
// last failed and why, and the outcomes of its last eight passes.
struct CardReach {
    std::optional<std::tm> lastSuccess;
    std::optional<std::tm> lastFailure;
    LinkFailure lastReason = LinkFailure::None;  // why it failed at lastFailure
    std::uint8_t bits = 0;                       // bit 0 the newest outcome, 1 for success
    std::size_t passes = 0;                      // outcomes recorded, counted up to 8

    static constexpr std::size_t kPasses = 8;

    // True when the newest outcome differs from the one before it, or is the first.
    bool Changed() const;
    bool LastSucceeded() const { return (bits & 1) != 0; }
};

// The reach of every card for the life of the program, fed by the pass results and
// kept by card identity, so that editing the card list does not mix cards up.
class ReachRegister {
public:
    // A card's outcome: it took the time (failure None), or why not.
    void Record(CardId card, LinkFailure failure, const std::tm& when);
    // Nothing for a card without any outcome yet.
    const CardReach* Find(CardId card) const;

private:
    std::unordered_map<CardId, CardReach> m_cards;
};

// The eight outcomes, oldest on the left and newest on the right: '+' success, '-'
// failure, '.' a pass not yet seen. "........" for no reach at all.
std::string ReachBits(const CardReach* reach);

// What the three parts of a reach are called: last success, last failure, the eight
// outcomes.
std::array<std::string, 3> ReachTitles(Language language);

// The time of a last success or failure, "never" when there is none.
std::string ReachTime(const std::optional<std::tm>& time, Language language);

// Three lines: last success, last failure with why, the eight outcomes.
std::string ReachText(const CardReach* reach, Language language);
