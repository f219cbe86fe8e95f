/*
 * Reads the command line as UTF-16 and hands it on as UTF-8, sets the console to print UTF-8, and
 * picks the language from the environment or, failing that, from Windows.
 */
#include "base/ProgramConsole.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

#include "base/win32/WideText.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return {argv + 1, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8(words[i]));
    }
    LocalFree(words);
    return arguments;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void UseUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
}

Language SystemLanguage() {
    // One of the three being set and not empty is enough to leave the choice to
    // LanguageFromEnvironment; the user's display language decides only when none is.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return LanguageFromEnvironment();
        }
    }
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::Chinese
                                                                     : Language::English;
}
