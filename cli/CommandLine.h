#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// lumochron-cli with the words that follow the program's name: runs the verb they
// name, prints to out and err, and gives the exit code (kExitOk ... in CliContext.h).
// errIsTerminal: err is a terminal a person watches, where a long search shows its
// progress.
int RunCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);
