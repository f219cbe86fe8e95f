/*
 * Builds the dialog font for the current language.
 */
#include "res/qt/DialogFont.h"

#include <QStringList>

#include "res/StringTable.h"

QFont DialogFont() {
    QFont font;
    if (CurrentLanguage() == Language::Chinese) {
        // The default family stays second, as the fallback.
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    }
    font.setPointSize(8);
    return font;
}
