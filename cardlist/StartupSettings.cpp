/*
 * Loads and saves the main window's start-up keys, reading the settings file once for a load and
 * making all changes of a save inside one UpdateIniFile call.
 */
#include "cardlist/StartupSettings.h"

#include "base/IniFile.h"

StartupSettings LoadStartupSettings(const std::string& settingsPath) {
    // When Read gives nothing, an empty IniFile stands in and the defaults of 0 apply.
    IniFile file = IniFile::Read(settingsPath).value_or(IniFile());
    StartupSettings settings;
    settings.bStart = file.GetInt(kInitSection, "bStart", 0);
    settings.nSel = file.GetInt(kInitSection, "nSel", 0);
    settings.Timer = file.GetInt(kInitSection, "Timer", 0);
    settings.CorrectMode = file.GetInt(kInitSection, "CorrectMode", 0);
    return settings;
}

// settings.Timer is ignored here; timerText is what gets written.
FileOutcome SaveStartupSettings(const std::string& settingsPath, const StartupSettings& settings,
                                std::string_view timerText) {
    return UpdateIniFile(settingsPath, [&](IniFile& file) {
        return file.WriteInt(kInitSection, "bStart", settings.bStart) &&
               file.WriteInt(kInitSection, "nSel", settings.nSel) &&
               file.WriteInt(kInitSection, "CorrectMode", settings.CorrectMode) &&
               file.WriteString(kInitSection, "Timer", timerText);
    });
}
