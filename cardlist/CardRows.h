#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cardlist/CardStore.h"
#include "cardlist/StatusLists.h"

// Where a card's address stands in the correction status lists. SucceededLater: on the
// succeeded list, set at a later second than the pass's first (SecondTry).
enum class RowStatus { None, Succeeded, Failed, Correcting, SucceededLater };

// The status of a row by its address text: the succeeded list, then the failed list,
// then the correcting list, the first that holds an entry of that exact address.
RowStatus StatusOf(const StatusLists& status, std::string_view ipAddress);

struct RowColour {
    int red;
    int green;
    int blue;
};

// The background of a row of that status, drawn with black text; nothing for the
// list's own colours.
std::optional<RowColour> RowBackground(RowStatus status);

// How a row is drawn. A row of a status keeps its background when it is selected and
// shows the selection as a frame round the row, so that both its result and the
// choice that Delete and Modify act on show, whether or not the list has the focus.
// A selected row of no status takes the selection's colours.
struct RowLook {
    std::optional<RowColour> background;  // with black text
    bool selectionFill = false;
    bool selectionFrame = false;
};
RowLook LookOf(RowStatus status, bool selected);

// The texts of columns 1 to 3 of a card's row: model name (empty for no known
// family), address, port.
std::array<std::string, 3> CardCells(const ScreenInfo& record);
