// What a test reads off a running Win32 window, printed in UTF-8:
//
//   window-text CAPTION ID      the text of control ID of the top-level window CAPTION
//   window-text CAPTION ID -e   1 when that control takes input, else 0
//
// Exit code 1 when there is no such window or control.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/win32/WideText.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: window-text CAPTION ID [-e]\n", stderr);
        return 2;
    }
    HWND window = FindWindowW(nullptr, argv[1]);
    HWND control =
        window == nullptr ? nullptr : GetDlgItem(window, std::wcstol(argv[2], nullptr, 10));
    if (control == nullptr) {
        return 1;
    }
    if (argc > 3 && std::wstring(argv[3]) == L"-e") {
        std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
        return 0;
    }
    // Asked of the control itself: GetWindowText gives another process's edits no text.
    std::wstring text(static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    std::printf("%s\n", Utf8(text).c_str());
    return 0;
}
