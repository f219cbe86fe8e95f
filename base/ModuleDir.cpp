/*
 * Derives the default settings path and a service's state folder.
 */
#include "base/ModuleDir.h"

#include <cstdlib>

std::string DefaultSettingsPath() {
    return SettingsPathFor(GetModuleDir(), ConfigHome());
}

std::optional<std::string> ServiceStateDir() {
    const char* directories = std::getenv("STATE_DIRECTORY");
    if (directories == nullptr || directories[0] != '/') {
        return std::nullopt;
    }
    const std::string all(directories);
    // With no colon, find gives npos and the whole text is returned.
    return all.substr(0, all.find(':'));
}
