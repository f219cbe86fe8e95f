/*
 * Measures the text room of a combo box through its style and widens the box to its widest item.
 */
#include "res/qt/ComboFit.h"

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <algorithm>

int TextRoom(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    // The label is drawn one pixel in from each side of the selection field.
    return box.style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
               .width() -
           2;
}

void FitToItems(QComboBox& box, int rightLimit) {
    int widest = 0;
    for (int item = 0; item < box.count(); ++item) {
        widest = std::max(widest, box.fontMetrics().horizontalAdvance(box.itemText(item)));
    }
    // A box 80 wide with 56 for text and a widest item of 70 wants 94; at x 100 with limit 190 it
    // gets 90.
    const int width = std::min(box.width() + widest - TextRoom(box), rightLimit - box.x());
    // The box never shrinks, even when it already reaches past the limit.
    if (width > box.width()) {
        box.resize(width, box.height());
    }
}
