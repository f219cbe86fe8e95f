#pragma once

#include <optional>
#include <string>

// Program paths, in UTF-8 on every system.

// Full path of the running executable (from /proc/self/exe; on Windows from
// GetModuleFileNameW, in its long form); empty when unknown.
std::string ExecutablePath();

// Directory of the running executable, without a trailing separator.
std::string GetModuleDir();

// The path of name in directory, joined by the system's separator.
std::string PathIn(const std::string& directory, const std::string& name);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config; on Windows the user's application data folder (%APPDATA%).
std::string ConfigHome();

// True for a program installed for every user: its directory is /usr or lies under it,
// or is /bin or /sbin; on Windows it lies under a Program Files folder, or under the
// user's own (%LOCALAPPDATA%\Programs), where an installer for one user puts it.
bool IsInstalledProgramDir(const std::string& programDir);

// Where Set.ini lives for a program in programDir: beside it when it runs from its
// build or unpacked folder and a Set.ini is already there or the folder is writable;
// else configHome/lumochron/Set.ini (configHome\Lumochron\Set.ini on Windows). An
// installed program never keeps its settings beside itself, so a file root left
// there cannot stand in for every user's own.
std::string SettingsPathFor(const std::string& programDir, const std::string& configHome);

// The settings file of the machine's service: /etc/lumochron/Set.ini; on Windows
// Lumochron\Set.ini in the machine's application data folder (%ProgramData%).
std::string SystemSettingsPath();

// path as an absolute path, from the current directory when it is relative.
std::string AbsolutePath(const std::string& path);

// SettingsPathFor the running executable and the user's ConfigHome (by default
// ~/.config/lumochron/Set.ini).
std::string DefaultSettingsPath();

// The folder where a running program leaves what other programs read while it runs
// (the state file of `run`): $XDG_RUNTIME_DIR/lumochron, or /run/lumochron without a
// runtime directory (the system unit); on Windows Lumochron in the user's local
// application data folder (%LOCALAPPDATA%).
std::string RuntimeStateDir();
// The same folder of the system's service: /run/lumochron; on Windows Lumochron in
// the machine's application data folder (%ProgramData%).
std::string SystemRuntimeStateDir();
// The same folder of this user's: in $XDG_RUNTIME_DIR, or in the directory systemd
// gives the user (/run/user/UID) when the variable is not set, as under su or sudo;
// on Windows RuntimeStateDir().
std::string UserRuntimeStateDir();

// The first of the state directories systemd gives a service ($STATE_DIRECTORY, an
// absolute path, the directories separated by colons); nothing outside such a service.
std::optional<std::string> ServiceStateDir();

// The folder of what the programs keep for this user across runs (the pace of the IP
// passes): ServiceStateDir(), else $XDG_STATE_HOME/lumochron,
// else ~/.local/state/lumochron; on Windows Lumochron in the user's local application
// data folder. Nothing when none can be found.
std::optional<std::string> UserStateDir();
