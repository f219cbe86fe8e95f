#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardlist/CardStore.h"

// Where a card's address stands in the correction status lists.
enum class RowStatus { None, Succeeded, Failed, Correcting };

// The status of a row by its address text: the succeeded list, then the failed list,
// then the correcting list, the first that holds an entry of that exact address.
RowStatus StatusOf(const CardStore& store, std::string_view ipAddress);

struct RowColour {
    int red;
    int green;
    int blue;
};

// The background of a row of that status, drawn with black text; nothing for the
// list's own colours.
std::optional<RowColour> RowBackground(RowStatus status);

// The texts of columns 1 to 3 of a card's row: model name (empty for no known
// family), address, port.
std::array<std::string, 3> CardCells(const ScreenInfo& record);

// The rows of the card list dialog as the row procedure builds them: row i shows
// record i of the store, and its column 0 keeps the number the row had when it was
// inserted, so that deleting a row renumbers none of the others.
class CardRows {
public:
    // Deletes every row and inserts one for each of `count` records.
    void Fill(std::size_t count);
    // Inserts a row at the end; true when the row procedure inserts it selected
    // (an even row number).
    bool Add();
    void Remove(std::size_t row);

    std::size_t Count() const { return m_numbers.size(); }
    // The text of column 0.
    std::string NumberText(std::size_t row) const;

private:
    std::vector<std::size_t> m_numbers;
};
