#pragma once

#include <string>

// Interface languages of the string table. Texts are held in UTF-8.
enum class Language { English, Chinese };

// The language of the user's locale: a locale whose name starts with "zh" gives
// Chinese, anything else (or none) English. Reads LC_ALL, LC_MESSAGES and LANG in
// that order, as setlocale does.
Language LanguageFromEnvironment();

// The language LoadResString answers in; LanguageFromEnvironment() until set.
Language CurrentLanguage();
void SetLanguage(Language language);

// The string-table entry of that number in the current language, or the empty text
// when there is no such entry.
std::string LoadResString(int id);
std::string LoadResString(int id, Language language);

// String-table entry `id` filled by printf rules with the arguments that follow.
std::string FormatResString(int id, ...);
