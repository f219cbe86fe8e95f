#include "res/win32/MessageBoxes.h"

#include <windows.h>

#include "base/ModuleDir.h"
#include "base/win32/WideText.h"
#include "res/StringTable.h"

namespace {

// The executable's file name without its extension.
std::wstring ProgramName() {
    std::string name = ExecutablePath();
    name.erase(0, name.find_last_of("\\/") + 1);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    return Wide(name);
}

}  // namespace

void ShowPlainBox(WindowHandle owner, BoxIcon icon, int captionId, const std::string& text) {
    MessageBoxW(owner, Wide(text).c_str(), Wide(LoadResString(captionId)).c_str(),
                MB_OK | (icon == BoxIcon::Warning ? MB_ICONWARNING : 0));
}

void ShowApplicationBox(const std::string& text) {
    MessageBoxW(GetActiveWindow(), Wide(text).c_str(), ProgramName().c_str(),
                MB_OK | MB_ICONWARNING);
}
