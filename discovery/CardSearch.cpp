/*
 * Runs the broadcast search and the range search and merges their cards into one outcome.
 * SearchCards does the broadcast alone; SearchCardsAndRanges adds the ranges' answers to its
 * result, joining cards by IP address. SearchWithSettings builds the plan from the settings file
 * and runs both, and SearchOfSettings wraps that as a callable. SearchEndNote words the reason the
 * broadcast part ended.
 */
#include "discovery/CardSearch.h"

#include <algorithm>

#include "base/Ipv4Text.h"
#include "base/SocketApi.h"
#include "link/PortUDP.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

SearchOutcome SearchCards(const FindLimits& limits) {
    SearchOutcome outcome;
    std::vector<CardNetInfo> found;
    {
        // The card object lives only in this block, so it is gone before the hardware addresses
        // are looked up.
        CLedCard card;
        if (!card.OpenNet(nullptr, kCardUdpPort, false, true)) {
            outcome.status = SearchStatus::OpenFailed;
            return outcome;
        }
        // A bad answer ends the search, but the cards that answered before it are
        // shown; the query itself failing shows none.
        const bool read = card.FindCards(found, limits, &outcome.end, &outcome.badAnswerFrom);
        // The status stays NoCard here, but end and badAnswerFrom are already filled in for
        // SearchEndNote.
        if ((!read && outcome.end != FindEnd::BadAnswer) || found.empty()) {
            return outcome;
        }
    }
    outcome.status = SearchStatus::Found;
    outcome.cards = ResolveFoundCards(found);
    return outcome;
}

SearchOutcome SearchCardsAndRanges(bool broadcast, const RangeSearchPlan& plan,
                                   const FindLimits& limits) {
    SearchOutcome outcome;
    // Stands when no broadcast is asked for and the ranges are empty or cannot be searched.
    outcome.status = SearchStatus::OpenFailed;
    if (broadcast) {
        outcome = SearchCards(limits);
        for (FoundCard& card : outcome.cards) {
            card.byBroadcast = true;
        }
    }
    if (plan.ranges.empty()) {
        return outcome;
    }
    const RangeSearchOutcome ranges = SearchRanges(SocketApi::System(), plan);
    if (!ranges.opened) {
        return outcome;
    }
    // The range search did open its socket, so a failed broadcast no longer means that nothing
    // could be searched.
    if (outcome.status == SearchStatus::OpenFailed) {
        outcome.status = SearchStatus::NoCard;
    }
    std::vector<CardNetInfo> answers;
    answers.reserve(ranges.answers.size());
    for (const RangeAnswer& answer : ranges.answers) {
        answers.push_back(answer.info);
    }
    std::vector<FoundCard> found = ResolveFoundCards(answers);
    for (std::size_t i = 0; i < found.size(); ++i) {
        FoundCard& card = found[i];
        // ResolveFoundCards keeps the order and number of the answers, so index i means the same
        // card in both lists.
        card.clash = ranges.answers[i].clash;
        // The list grows as this loop runs, so a second range answer from one address is merged
        // too, not just one that repeats a broadcast card.
        const auto same = std::find_if(outcome.cards.begin(), outcome.cards.end(),
                                       [&](const FoundCard& found) { return found.ip == card.ip; });
        if (same != outcome.cards.end()) {
            same->byRange = true;
            same->clash = same->clash || card.clash;
            continue;
        }
        card.byRange = true;
        outcome.cards.push_back(std::move(card));
    }
    if (!outcome.cards.empty()) {
        outcome.status = SearchStatus::Found;
    }
    return outcome;
}

SearchOutcome SearchWithSettings(const std::string& settingsPath, const std::atomic<bool>* stop) {
    std::string problem;
    RangeSearchPlan plan;
    // One range that does not parse drops all of them, and the broadcast then runs alone.
    plan.ranges = ParseAddressRanges(SettingsSearchRanges(settingsPath), problem)
                      .value_or(std::vector<AddressRange>{});
    plan.skip = OwnNetworkAddresses();
    plan.stop = stop;
    return SearchCardsAndRanges(true, plan);
}

CardSearch SearchOfSettings(const std::string& settingsPath) {
    // The path is captured by value, so the callable may outlive the argument; the settings are
    // read anew at each call.
    return [settingsPath] { return SearchWithSettings(settingsPath); };
}

std::string SearchEndNote(const SearchOutcome& outcome, const FindLimits& limits) {
    switch (outcome.end) {
        case FindEnd::Silence:
            return {};
        case FindEnd::TimeLimit:
            // Rounded up to whole seconds: a limit of 2500 ms is shown as 3.
            return FormatText(
                kFmtSearchTimeLimit,
                static_cast<int>(std::chrono::ceil<std::chrono::seconds>(limits.time).count()));
        case FindEnd::AnswerLimit:
            return FormatText(kFmtSearchAnswerLimit, static_cast<int>(limits.answers));
        case FindEnd::BadAnswer:
            return FormatText(kFmtBadAnswer, Ipv4Text(outcome.badAnswerFrom));
    }
    return {};
}
