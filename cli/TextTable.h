#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Prints rows as columns aligned on a terminal, two blanks apart; a Chinese
// character takes two columns.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);
