#pragma once

#include <string>

// The name of the value in the user's Run key that starts the program at log-on: the
// executable's file name (after the last backslash) up to its first dot; a name
// without a dot gives the empty name, the key's default value.
std::string RunValueName(const std::string& executablePath);
