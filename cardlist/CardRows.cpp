/*
 * Works out what a card's row shows: StatusOf looks its address up in the status lists,
 * RowBackground turns that status into a colour, and LookOf combines the colour with the
 * selection. CardCells gives the texts independently of the status. No state is kept, so a changed
 * list shows only when these are called again.
 */
#include "cardlist/CardRows.h"

#include <algorithm>

#include "link/CardModel.h"

namespace {

// The result points into the caller's list and holds only while that list is unchanged.
const StatusEntry* Find(const std::vector<StatusEntry>& list, std::string_view ipAddress) {
    const auto entry = std::find_if(list.begin(), list.end(), [ipAddress](const StatusEntry& e) {
        return e.ipAddress == ipAddress;
    });
    return entry == list.end() ? nullptr : &*entry;
}

bool Holds(const std::vector<StatusEntry>& list, std::string_view ipAddress) {
    return Find(list, ipAddress) != nullptr;
}

}  // namespace

RowStatus StatusOf(const StatusLists& status, std::string_view ipAddress) {
    if (const StatusEntry* entry = Find(status.Succeeded(), ipAddress)) {
        return entry->secondTry == SecondTry::None ? RowStatus::Succeeded
                                                   : RowStatus::SucceededLater;
    }
    if (Holds(status.Failed(), ipAddress)) {
        return RowStatus::Failed;
    }
    if (Holds(status.Correcting(), ipAddress)) {
        return RowStatus::Correcting;
    }
    return RowStatus::None;
}

std::optional<RowColour> RowBackground(RowStatus status) {
    switch (status) {
        case RowStatus::Succeeded:
            return RowColour{0, 255, 0};
        case RowStatus::SucceededLater:
            // Still green, paler: set, but at a second try.
            return RowColour{160, 240, 160};
        case RowStatus::Failed:
            return RowColour{255, 0, 0};
        case RowStatus::Correcting:
            return RowColour{255, 255, 0};
        case RowStatus::None:
            // No default label, so a compiler can warn when a new status has no case here.
            break;
    }
    return std::nullopt;
}

RowLook LookOf(RowStatus status, bool selected) {
    RowLook look{.background = RowBackground(status)};
    // A selected row gets just one of the two marks: Failed stays red inside a frame, None is
    // filled.
    look.selectionFrame = selected && look.background.has_value();
    look.selectionFill = selected && !look.background.has_value();
    return look;
}

std::array<std::string, 3> CardCells(const ScreenInfo& record) {
    return {ModelName(record.CardType), record.Ip(), std::to_string(record.NetPort)};
}
