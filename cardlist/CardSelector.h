#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CardStore;

// A card of the list as the command line names it: by its index in the list (for a
// person at a terminal who has just listed it); by what it holds, its address and,
// where cards share the address, its port or model (for scripts, which cannot know
// what other programs did to the list meanwhile); or by its index together with the
// address it must still have.
struct CardSelector {
    std::optional<std::string> index;  // digits, as given
    std::optional<std::string> ip;
    std::optional<std::int32_t> port;
    std::optional<int> family;

    // What names the card other than the index, as messages show it:
    // "10.0.0.1:5005 LM2100".
    std::string What() const;
};

// Reads the words that name a card: INDEX, A or A:PORT, or INDEX followed by A or
// A:PORT. Nothing for other words, with why in refusal.
std::optional<CardSelector> ReadCardSelector(const std::vector<std::string>& words,
                                             std::string& refusal);

// The card a selector picks, or why none.
struct CardChoice {
    std::optional<std::size_t> index;
    std::string refusal;
};

// An index picks the card there, which must match the address, port and model when
// they are given too; otherwise the cards that match are looked for, addresses
// compared as addresses. Several cards that hold the very same are one card, and the
// first is picked; several that differ are refused, naming their indexes.
CardChoice ChooseCard(const CardStore& store, const CardSelector& selector);
