#pragma once

#include <string>
#include <vector>

#include "res/StringTable.h"

// The words a program was started with, after its own name, in UTF-8: on Windows from
// the wide command line, so that a Chinese path survives any ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as it is, in both languages: on
// Windows the console's output code page becomes UTF-8; elsewhere it is already.
void UseUtf8Console();

// Whether the program's standard error is a terminal (a person watches it), not a
// file, a pipe or the journal.
bool StandardErrorIsTerminal();

// The language of the messages the user's system asks for: LanguageFromEnvironment()
// (LC_ALL, LC_MESSAGES, LANG); on Windows, where none of them is set, the language of
// the user's interface.
Language SystemLanguage();
