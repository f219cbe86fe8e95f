/*
 * Keeps a short history per card and turns it into text. Record shifts each outcome into an
 * eight-bit window and stamps its time; Find hands the entry, or null, to the formatting
 * functions. Those that take a reach accept null, so a card without outcomes still gets its full
 * text.
 */
#include "cardlist/ReachRegister.h"

#include "link/LinkFailureText.h"
#include "res/StringIds.h"

// The first outcome needs its own test: a first failure leaves bits at 0, which alone looks like
// no change.
bool CardReach::Changed() const {
    return passes == 1 || ((bits ^ (bits >> 1)) & 1) != 0;
}

void ReachRegister::Record(CardId card, LinkFailure failure, const std::tm& when) {
    const bool succeeded = failure == LinkFailure::None;
    CardReach& reach = m_cards[card];
    // The cast back to eight bits drops the ninth outcome.
    reach.bits = static_cast<std::uint8_t>((reach.bits << 1) | (succeeded ? 1 : 0));
    if (reach.passes < CardReach::kPasses) {
        ++reach.passes;
    }
    if (succeeded) {
        reach.lastSuccess = when;
    } else {
        // A success leaves these two fields alone, so the last failure stays readable after the
        // card recovers.
        reach.lastFailure = when;
        reach.lastReason = failure;
    }
}

const CardReach* ReachRegister::Find(CardId card) const {
    const auto it = m_cards.find(card);
    return it == m_cards.end() ? nullptr : &it->second;
}

std::string ReachBits(const CardReach* reach) {
    std::string bits(CardReach::kPasses, '.');
    const std::size_t passes = reach == nullptr ? 0 : reach->passes;
    for (std::size_t age = 0; age < passes; ++age) {
        // With passes 3 and bits 0b101 the text becomes ".....+-+".
        bits[CardReach::kPasses - 1 - age] = (reach->bits >> age) & 1 ? '+' : '-';
    }
    return bits;
}

std::array<std::string, 3> ReachTitles(Language language) {
    return {LoadResString(kTextLastSuccess, language), LoadResString(kTextLastFailure, language),
            LoadResString(kTextLastEightPasses, language)};
}

std::string ReachTime(const std::optional<std::tm>& time, Language language) {
    if (!time) {
        return LoadResString(kTextNever, language);
    }
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*time);
    return std::string(text, length);
}

std::string ReachText(const CardReach* reach, Language language) {
    const std::array<std::string, 3> titles = ReachTitles(language);
    const std::string colon = language == Language::Chinese ? "：" : ": ";
    std::string failure = ReachTime(reach ? reach->lastFailure : std::nullopt, language);
    if (reach && reach->lastFailure && reach->lastReason != LinkFailure::None) {
        failure = FormatText(kFmtFailureWhy, failure, LinkFailureText(reach->lastReason));
    }
    return titles[0] + colon + ReachTime(reach ? reach->lastSuccess : std::nullopt, language) +
           "\n" + titles[1] + colon + failure + "\n" + titles[2] + colon + ReachBits(reach);
}
