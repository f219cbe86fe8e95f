#pragma once

#include <ctime>
#include <string>

// The time of day as the C runtime's default locale writes it with format "%X"
// (HH:MM:SS) or "%X " (the same and one blank), whatever locale the program set.
std::string TimeText(const std::tm& time, const char* format);

// String-table entry `id` filled by printf rules with the arguments that follow.
std::string FormatResString(int id, ...);
