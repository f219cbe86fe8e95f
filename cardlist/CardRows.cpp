#include "cardlist/CardRows.h"

#include <algorithm>

#include "link/CardModel.h"

namespace {

bool Holds(const std::vector<StatusEntry>& list, std::string_view ipAddress) {
    return std::any_of(list.begin(), list.end(), [ipAddress](const StatusEntry& entry) {
        return entry.ipAddress == ipAddress;
    });
}

}  // namespace

RowStatus StatusOf(const StatusLists& status, std::string_view ipAddress) {
    if (Holds(status.Succeeded(), ipAddress)) {
        return RowStatus::Succeeded;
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
        case RowStatus::Failed:
            return RowColour{255, 0, 0};
        case RowStatus::Correcting:
            return RowColour{255, 255, 0};
        case RowStatus::None:
            break;
    }
    return std::nullopt;
}

RowLook LookOf(RowStatus status, bool selected) {
    RowLook look{.background = RowBackground(status)};
    look.selectionFrame = selected && look.background.has_value();
    look.selectionFill = selected && !look.background.has_value();
    return look;
}

std::array<std::string, 3> CardCells(const ScreenInfo& record) {
    return {ModelName(record.CardType), record.Ip(), std::to_string(record.NetPort)};
}
