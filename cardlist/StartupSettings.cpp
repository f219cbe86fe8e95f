/*
 * Loads and saves the main window's settings through IniFile. Loading reports no failure: a file
 * that cannot be read counts as empty, so each setting becomes 0.
 */
#include "cardlist/StartupSettings.h"

#include "cardlist/IniFile.h"

namespace {

constexpr const char* kInit = "INIT";

}  // namespace

StartupSettings LoadStartupSettings(const std::string& settingsPath) {
    IniFile file = IniFile::Read(settingsPath).value_or(IniFile());
    StartupSettings settings;
    settings.bStart = file.GetInt(kInit, "bStart", 0);
    settings.nSel = file.GetInt(kInit, "nSel", 0);
    settings.Timer = file.GetInt(kInit, "Timer", 0);
    settings.CorrectMode = file.GetInt(kInit, "CorrectMode", 0);
    return settings;
}

FileOutcome SaveStartupSettings(const std::string& settingsPath, const StartupSettings& settings,
                                std::string_view timerText) {
    return UpdateIniFile(settingsPath, [&](IniFile& file) {
        // The chain stops at the first refused write, such as a timer text with a line break, and
        // the false keeps UpdateIniFile from writing the keys already set.
        return file.WriteInt(kInit, "bStart", settings.bStart) &&
               file.WriteInt(kInit, "nSel", settings.nSel) &&
               file.WriteInt(kInit, "CorrectMode", settings.CorrectMode) &&
               file.WriteString(kInit, "Timer", timerText);
    });
}
