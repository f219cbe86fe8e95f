// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdlib>
#include <string>

#include "base/ModuleDir.h"
#include "base/win32/WideText.h"
#include "cardlist/CardStore.h"
#include "console/LanguageChoice.h"
#include "console/win32/WinMainDialog.h"
#include "res/StringTable.h"

namespace {

// One copy per user and session.
constexpr wchar_t kInstanceMutex[] = L"Local\\Lumochron.Desktop";

std::string SettingsPath() {
    const char* path = std::getenv("LUMOCHRON_CONFIG");
    return path != nullptr && path[0] != '\0' ? std::string(path) : DefaultSettingsPath();
}

// Text sharp on a scaled screen: per-monitor awareness where the system has it (the
// manifest says the same to systems that read it), else the system's.
void BeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (const HMODULE user = GetModuleHandleW(L"user32.dll")) {
        if (const auto set = reinterpret_cast<SetContext>(
                reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")))) {
            if (set(reinterpret_cast<HANDLE>(-4)) != FALSE) {  // per monitor, version 2
                return;
            }
        }
    }
    SetProcessDPIAware();
}

void StartAnew() {
    std::wstring path = Wide(ExecutablePath());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) != FALSE) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    BeDpiAware();
    // A copy already runs for this user: it comes to the front, and this one ends
    // before it has opened anything.
    HANDLE instance = CreateMutexW(nullptr, FALSE, kInstanceMutex);
    if (instance != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND running = CMainDialog::FindRunning()) {
            AllowSetForegroundWindow(ASFW_ANY);
            PostMessageW(running, CMainDialog::kBringToFront, 0, 0);
        }
        CloseHandle(instance);
        return 0;
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    bool relaunch = false;
    {
        CardStore store(SettingsPath());
        SetLanguage(LanguageFor(LoadLanguageChoice(LanguageFilePath(store.Path()))));
        CMainDialog dialog(store, ExecutablePath());
        if (!dialog.Open()) {
            return 1;
        }
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!IsWindow(dialog.Window()) || !IsDialogMessageW(dialog.Window(), &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        relaunch = dialog.Relaunch();
    }
    if (instance != nullptr) {
        CloseHandle(instance);
    }
    if (relaunch) {
        StartAnew();
    }
    return 0;
}
