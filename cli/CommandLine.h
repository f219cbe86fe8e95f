#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// lumochron-cli with the words that follow the program's name: runs the verb they
// name, prints to out and err, and gives the exit code (kExitOk ... in CliContext.h).
int RunCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
