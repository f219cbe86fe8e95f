#pragma once

#include <QFont>

// The dialog font: "MS Shell Dlg" 8 pt on Windows; here the desktop's sans-serif
// face at the same size, with a CJK face for the Chinese dialogs so that its metrics,
// and with them the dialog units, fit the Chinese texts.
QFont DialogFont();
