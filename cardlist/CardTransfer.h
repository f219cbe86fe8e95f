#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardlist/CardStore.h"

// The most a card file to import may hold: 8 MiB, some 200,000 cards of CSV.
constexpr std::size_t kCardFileLimit = std::size_t{8} << 20;

// The two forms of a card file: CSV with the header "ip,model,port" (and ",name" where
// a card has a name), and a JSON array with one object {"ip", "model", "port"} per
// card, and "name" for a card that has one.
enum class CardFileFormat { Csv, Json };

// The cards in that form, one card per line, in their order. A card of no known family
// has an empty model.
std::string ExportCards(const std::vector<ScreenInfo>& cards, CardFileFormat format);
// The card list in that form, in list order.
std::string ExportCards(const CardStore& store, CardFileFormat format);

// One line of a card file that was not taken, and why.
struct ImportNote {
    std::size_t line = 0;  // counted from 1
    std::string message;
};

// What a card file holds once every card was checked as Add checks it.
struct CardImport {
    // The file as a whole cannot be read (bad JSON, no usable header): nothing else is
    // filled in.
    std::optional<std::string> error;
    std::vector<ScreenInfo> cards;       // accepted, in the file's order
    std::vector<ImportNote> refused;     // bad cards: while any stands, import nothing
    std::vector<ImportNote> duplicates;  // skipped: the address is already a card's
};

// Reads a card file: JSON when its first character other than blanks is '[' or '{',
// CSV otherwise. Each card is checked as the communication settings check it
// (CheckCardEntry): a port that is missing or zero (564), not a number or above
// 65535, an address longer than 15 characters or failing the check (486); an unknown
// model, a name CheckCardName refuses or a malformed line is refused too. A card is a duplicate
// when its address is the same address as a card's of the store or of an earlier line
// (SameIpAddress). A missing model is LM2100, a missing port column 5005.
CardImport ReadCardFile(std::string_view text, const CardStore& store);
