/*
 * Builds the texts of the discovery list, titles and rows alike, as arrays with one entry for each
 * column.
 */
#include "discovery/DiscoveryRow.h"

#include "discovery/CardTypeText.h"
#include "res/StringTable.h"

DiscoveryRow DiscoveryColumnTitles() {
    DiscoveryRow titles;
    for (int i = 0; i < kDiscoveryColumns; ++i) {
        titles[i] = LoadResString(kDiscoveryColumnTitles[i]);
    }
    return titles;
}

DiscoveryRow MakeDiscoveryRow(int index, const FoundCard& card) {
    // The order must match kDiscoveryColumnTitles, since titles and cells are paired only by
    // position.
    return {std::to_string(index),
            card.IpText(),
            card.mac,
            std::to_string(card.port),
            DescribeCardType(card.typeCode),
            std::to_string(card.cardAddress),
            std::to_string(card.baud)};
}
