/*
 * Supplies the program's texts and its name as QStrings, reading the bytes as UTF-8 and asking for
 * the language at each call.
 */
#include "res/qt/ResText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "res/StringTable.h"

QString ResText(int id) {
    return QString::fromStdString(LoadResString(id));
}

QString LanguageText(const char* english, const char* chinese) {
    return QString::fromUtf8(CurrentLanguage() == Language::Chinese ? chinese : english);
}

QString ProgramName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
