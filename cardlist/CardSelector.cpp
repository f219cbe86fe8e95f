/*
 * Finds the one card of the store that command words mean. ReadCardSelector checks only the form
 * of the words and fills a CardSelector; ChooseCard then holds that selector against the store and
 * gives an index or a refusal. The index found is a place in the list as it is now, so it has to
 * be used before the store's records change.
 */
#include "cardlist/CardSelector.h"

#include <charconv>

#include "cardlist/CardEntry.h"
#include "cardlist/CardStore.h"
#include "link/CardModel.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A or A:PORT into the selector.
bool ReadAddress(const std::string& word, CardSelector& selector, std::string& refusal) {
    const std::size_t colon = word.rfind(':');
    const std::string ip = word.substr(0, colon);
    if (ip.size() > 15 || !IsValidIpAddress(ip)) {
        refusal = FormatText(kFmtNotACardName, word);
        return false;
    }
    selector.ip = ip;
    if (colon != std::string::npos) {
        const CardEntry port = CheckPort(word.substr(colon + 1));
        if (!port.Accepted()) {
            refusal = port.Refusal();
            return false;
        }
        selector.port = port.port;
    }
    return true;
}

bool Matches(const ScreenInfo& card, const CardSelector& selector) {
    // A part that is not set matches every card, so an index given alone passes this test in
    // ChooseCard.
    return (!selector.ip || SameIpAddress(card.Ip(), *selector.ip)) &&
           (!selector.port || card.NetPort == *selector.port) &&
           (!selector.family || card.CardType == *selector.family);
}

// The name is left out: entries that differ only in name count as the same card.
bool SameCard(const ScreenInfo& a, const ScreenInfo& b) {
    return a.Ip() == b.Ip() && a.NetPort == b.NetPort && a.CardType == b.CardType &&
           a.CommunicationMode == b.CommunicationMode;
}

std::string Describe(const ScreenInfo& card) {
    const std::string model = ModelName(card.CardType);
    return card.Ip() + ":" + std::to_string(card.NetPort) + (model.empty() ? "" : " " + model);
}

}  // namespace

std::string CardSelector::What() const {
    std::string text = ip.value_or("");
    if (port) {
        text += ":" + std::to_string(*port);
    }
    if (family) {
        text += " " + ModelName(*family);
    }
    return text;
}

std::optional<CardSelector> ReadCardSelector(const std::vector<std::string>& words,
                                             std::string& refusal) {
    // The family stays unset here; Matches and What use it when a caller fills it in.
    CardSelector selector;
    if (words.empty() || words.size() > 2) {
        refusal = FormatText(kFmtNotACardName, "");
        return std::nullopt;
    }
    if (AllDigits(words[0])) {
        selector.index = words[0];
    } else if (!ReadAddress(words[0], selector, refusal)) {
        return std::nullopt;
    }
    if (words.size() == 2) {
        if (!selector.index || AllDigits(words[1]) || words[1].empty()) {
            refusal = FormatText(kFmtNotTheIndexAddress, words[1]);
            return std::nullopt;
        }
        if (!ReadAddress(words[1], selector, refusal)) {
            return std::nullopt;
        }
    }
    return selector;
}

CardChoice ChooseCard(const CardStore& store, const CardSelector& selector) {
    if (selector.index) {
        const std::string& text = *selector.index;
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
        // Digits too long for size_t give an error from from_chars rather than a wrapped index, so
        // they are refused like an index past the end.
        if (error != std::errc() || end != text.data() + text.size() || index >= store.Count()) {
            return {std::nullopt,
                    FormatText(kFmtNoCardAtIndex, text, static_cast<int>(store.Count()))};
        }
        if (!Matches(store.At(index), selector)) {
            return {std::nullopt, FormatText(kFmtIndexHoldsOther, text, Describe(store.At(index)),
                                             selector.What())};
        }
        return {index, {}};
    }
    std::vector<std::size_t> matching;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        if (Matches(store.At(i), selector)) {
            matching.push_back(i);
        }
    }
    if (matching.empty()) {
        return {std::nullopt, FormatText(kFmtNoCardAtAddress, selector.What())};
    }
    // Comparing each match with the first is enough, as equality carries over. Matches at 2 and 5
    // with ports 5005 and 5006 are refused with the indexes "2, 5".
    for (const std::size_t i : matching) {
        if (!SameCard(store.At(i), store.At(matching.front()))) {
            std::string indexes;
            for (const std::size_t j : matching) {
                indexes += (indexes.empty() ? "" : ", ") + std::to_string(j);
            }
            return {std::nullopt, FormatText(kFmtAddressOfCards, selector.What(),
                                             static_cast<int>(matching.size()), indexes)};
        }
    }
    return {matching.front(), {}};
}
