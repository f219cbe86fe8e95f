#pragma once

#include <string>
#include <string_view>

#include "base/FileIo.h"

// The section of the settings file that holds the start-up keys and the card count.
inline constexpr const char* kInitSection = "INIT";

// The main window's four keys of section [INIT].
struct StartupSettings {
    int bStart = 0;
    int nSel = 0;
    int Timer = 0;
    int CorrectMode = 0;
};

// Reads bStart, nSel, Timer and CorrectMode, each 0 when absent.
StartupSettings LoadStartupSettings(const std::string& settingsPath);

// Writes bStart, nSel and CorrectMode as decimal text and Timer as the interval text
// exactly as the edit holds it, in one replacement of the file.
FileOutcome SaveStartupSettings(const std::string& settingsPath, const StartupSettings& settings,
                                std::string_view timerText);
