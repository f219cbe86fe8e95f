#pragma once

#include <string>

#include "base/FileIo.h"
#include "res/StringTable.h"

// The interface language the user chose in the language menu. It is kept as one word
// in Language.ini beside the settings file and takes effect at the next start.
enum class LanguageChoice {
    Auto,  // follow the locale
    SimplifiedChinese,
    English,
};

// Language.ini in the directory of the settings file.
std::string LanguageFilePath(const std::string& settingsPath);

// The stored choice; Auto when the file is missing or holds no known word.
LanguageChoice LoadLanguageChoice(const std::string& languagePath);

// Fails when the file cannot be written.
FileOutcome SaveLanguageChoice(const std::string& languagePath, LanguageChoice choice);

// The table's language for a choice; Auto follows the locale (on Windows, where the
// environment names none, the user's interface language).
Language LanguageFor(LanguageChoice choice);
