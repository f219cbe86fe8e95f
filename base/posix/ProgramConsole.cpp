/*
 * Drops the program name from the arguments, tests standard error for a terminal and takes the
 * language from the environment.
 */
#include "base/ProgramConsole.h"

#include <unistd.h>

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

void UseUtf8Console() {}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

Language SystemLanguage() {
    return LanguageFromEnvironment();
}
