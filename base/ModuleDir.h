#pragma once

#include <string>

// Full path of the running executable (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

// Directory of the running executable, without a trailing slash.
std::string GetModuleDir();

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config.
std::string ConfigHome();

// True for a program installed for every user: its directory is /usr or lies under it,
// or is /bin or /sbin.
bool IsInstalledProgramDir(const std::string& programDir);

// Where Set.ini lives for a program in programDir: beside it when it runs from its
// build or unpacked folder and a Set.ini is already there or the folder is writable;
// else configHome/lumochron/Set.ini. An installed program never keeps its settings
// beside itself, so a file root left there cannot stand in for every user's own.
std::string SettingsPathFor(const std::string& programDir, const std::string& configHome);

// SettingsPathFor the running executable and the user's ConfigHome (by default
// ~/.config/lumochron/Set.ini).
std::string DefaultSettingsPath();
