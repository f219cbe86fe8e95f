#include "base/ModuleDir.h"

std::string DefaultSettingsPath() {
    return SettingsPathFor(GetModuleDir(), ConfigHome());
}
