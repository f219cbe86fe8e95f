#pragma once

#include <string>

#include "res/win32/DialogKit.h"

// The two kinds of message box of the Win32 front end, with texts in UTF-8.

enum class BoxIcon { None, Warning };

// A plain box: the caption from the string table, the text given, an OK button.
void ShowPlainBox(WindowHandle owner, BoxIcon icon, int captionId, const std::string& text);

// An application box: the program's name as caption, the warning icon, an OK button,
// owned by the active window.
void ShowApplicationBox(const std::string& text);
