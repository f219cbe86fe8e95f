#pragma once

#include <string>

// Directory of the running executable, without a trailing slash.
std::string GetModuleDir();

// Where Set.ini lives: beside the executable when a Set.ini is already there or the
// directory is writable, else $XDG_CONFIG_HOME/lumochron/Set.ini (by default
// ~/.config/lumochron/Set.ini).
std::string DefaultSettingsPath();
