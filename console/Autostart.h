#pragma once

#include <string>

// Starting the program at the user's log-on, by an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/NAME.desktop (by default ~/.config/autostart), where
// NAME is the executable's file name up to its first dot, or the whole file name
// when it has none. The entry starts the executable by its full path, with no
// arguments.

// The entry's file name without ".desktop": "a.b.exe" gives "a", "lumochron" itself.
std::string AutostartEntryName(const std::string& executablePath);

// $XDG_CONFIG_HOME/autostart/NAME.desktop; $HOME/.config when XDG_CONFIG_HOME is
// unset or not an absolute path.
std::string AutostartEntryPath(const std::string& executablePath);

// The path as one argument of an Exec line: quoted when it holds a blank or a
// reserved character, with %, and the string escapes of the file, escaped.
std::string DesktopExecArgument(const std::string& path);

// The whole text of the entry.
std::string AutostartEntryText(const std::string& executablePath);

// Writes the entry in one replacement of the file; false when it cannot be written.
bool WriteAutostartEntry(const std::string& executablePath);

// Removes the entry if there is one.
void RemoveAutostartEntry(const std::string& executablePath);
