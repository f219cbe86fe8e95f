#pragma once

#include <string>

// Full path of the running executable (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

// Directory of the running executable, without a trailing slash.
std::string GetModuleDir();

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config.
std::string ConfigHome();

// Where Set.ini lives: beside the executable when a Set.ini is already there or the
// directory is writable, else $XDG_CONFIG_HOME/lumochron/Set.ini (by default
// ~/.config/lumochron/Set.ini).
std::string DefaultSettingsPath();
