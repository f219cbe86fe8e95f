#pragma once

#include <ctime>
#include <string>

class CardStore;
struct LoadFailure;

// The time of day as the C runtime's default locale writes it with format "%X"
// (HH:MM:SS) or "%X " (the same and one blank), whatever locale the program set.
std::string TimeText(const std::tm& time, const char* format);

// What is shown when the card list failed to load: for a file that cannot be read,
// why and that nothing is written to it; else string 574 with the address as read,
// then where the file is kept before the store changes it.
std::string LoadFailureMessage(const CardStore& store, const LoadFailure& failure);
// Where the card list's file is kept before the store changes it: as the backup
// about to be made, or the one made earlier that stays.
std::string KeptCopyText(const CardStore& store);
