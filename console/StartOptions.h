#pragma once

#include <optional>
#include <ostream>

// The desktop program takes no arguments but --help and --version. Answers those;
// nothing when the program is to go on and start, else the exit code to end with at
// once: 0 after the help or version text, 2 after any other argument.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);
