/*
 * Colours a line edit through its palette, in three colour groups alike.
 */
#include "res/qt/ColouredLine.h"

#include <QLineEdit>

void ColourLine(QLineEdit& line, const QColor& text, const QColor& background) {
    // Starting from the line's own palette keeps its other colour roles.
    QPalette palette = line.palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Base, background);
    }
    line.setPalette(palette);
}
