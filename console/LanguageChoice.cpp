/*
 * Keeps the language choice as one word in a small text file and turns it into a string-table
 * language. Loading and saving go through the same table, kWords, so a word that was written reads
 * back as the same choice.
 */
#include "console/LanguageChoice.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "base/FileIo.h"
#include "base/ProgramConsole.h"

namespace {

struct ChoiceWord {
    LanguageChoice choice;
    std::string_view word;
};

constexpr ChoiceWord kWords[] = {
    {LanguageChoice::Auto, "auto"},
    {LanguageChoice::SimplifiedChinese, "zh_CN"},
    {LanguageChoice::English, "en"},
};

}  // namespace

// Only the directory of the settings path counts: "/a/Set.ini" gives "/a/Language.ini", and a bare
// "Set.ini" gives the relative "Language.ini".
std::string LanguageFilePath(const std::string& settingsPath) {
    return (std::filesystem::path(settingsPath).parent_path() / "Language.ini").string();
}

LanguageChoice LoadLanguageChoice(const std::string& languagePath) {
    std::ifstream file(languagePath);
    std::string word;
    // A file that does not open leaves the word empty, which matches no entry and so ends at Auto.
    // The comparison is exact: "EN" gives Auto too.
    file >> word;
    for (const ChoiceWord& entry : kWords) {
        if (entry.word == word) {
            return entry.choice;
        }
    }
    return LanguageChoice::Auto;
}

FileOutcome SaveLanguageChoice(const std::string& languagePath, LanguageChoice choice) {
    for (const ChoiceWord& entry : kWords) {
        if (entry.choice == choice) {
            return ReplaceFile(languagePath,
                               [&] { return std::optional(std::string(entry.word) + "\n"); });
        }
    }
    return FileOutcome::Failed(languagePath + ": no word for this choice; not written");
}

Language LanguageFor(LanguageChoice choice) {
    switch (choice) {
        case LanguageChoice::SimplifiedChinese:
            return Language::Chinese;
        case LanguageChoice::English:
            return Language::English;
        case LanguageChoice::Auto:
            break;
    }
    return SystemLanguage();
}
