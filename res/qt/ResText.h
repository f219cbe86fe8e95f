#pragma once

#include <QString>

// The string-table entry of that number as a QString, in the language in use.
QString ResText(int id);

// The text of a dialog template in the language in use.
QString LanguageText(const char* english, const char* chinese);

// The program's name, the executable's file name without its extension: the caption
// of application boxes.
QString ProgramName();
