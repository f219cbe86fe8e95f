#pragma once

#include <string>

// Starting the program at the user's log-on, by an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/ID.desktop (by default ~/.config/autostart), ID the
// desktop program's id. The entry is the installed desktop entry (name, comment,
// icon in both languages) with an Exec line that starts the running executable by
// its full path, with no arguments.

// $XDG_CONFIG_HOME/autostart/ID.desktop; $HOME/.config when XDG_CONFIG_HOME is
// unset or not an absolute path.
std::string AutostartEntryPath();

// The path as one argument of an Exec line: quoted when it holds a blank or a
// reserved character, with %, and the string escapes of the file, escaped.
std::string DesktopExecArgument(const std::string& path);

// The whole text of the entry.
std::string AutostartEntryText(const std::string& executablePath);

// Writes the entry in one replacement of the file; false when it cannot be written.
bool WriteAutostartEntry(const std::string& executablePath);

// Removes the entry if there is one.
void RemoveAutostartEntry();
