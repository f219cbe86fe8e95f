#pragma once

#include <string>

// The value in the current user's Run key
// (HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run) that starts the program at log-on: named by
// RunValueName, the executable's full path as its data (REG_SZ, no quotes, no arguments).

// False when the key cannot be opened.
bool WriteRunValue(const std::string& executablePath);
// Removes the value if the key opens and holds it.
void RemoveRunValue(const std::string& executablePath);
