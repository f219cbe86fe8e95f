#include "base/ProgramConsole.h"

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

void UseUtf8Console() {}

Language SystemLanguage() {
    return LanguageFromEnvironment();
}
