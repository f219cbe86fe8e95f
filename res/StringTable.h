#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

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

// A string-table entry that is a format, and the values it takes in order: int for
// each %d, std::string_view for each %s. The table's texts in both languages hold
// exactly these conversions (the string table's tests check each format), so a call
// of FormatText that compiles fills every one.
template <typename... Values>
struct TextFormat {
    int id;
};

namespace text_detail {

// A value of a format: its conversion ('d' or 's') and its text.
struct FormatValue {
    char conversion;
    std::string text;
};

inline FormatValue ValueOf(int value) {
    return {'d', std::to_string(value)};
}

inline FormatValue ValueOf(std::string_view value) {
    return {'s', std::string(value)};
}

// Entry `id` in the current language with each conversion replaced by the next value
// and each %% by %. A conversion that does not match its value stays as it is.
std::string Fill(int id, std::initializer_list<FormatValue> values);

}  // namespace text_detail

// The entry of `format` in the current language, filled with `values`.
template <typename... Values>
std::string FormatText(TextFormat<Values...> format, std::type_identity_t<Values>... values) {
    static_assert(((std::is_same_v<Values, int> || std::is_same_v<Values, std::string_view>)&&...),
                  "a format takes int (%d) and std::string_view (%s) values");
    return text_detail::Fill(format.id, {text_detail::ValueOf(values)...});
}
