#include "console/win32/RunKey.h"

#include <windows.h>

#include "base/win32/WideText.h"
#include "console/RunValue.h"

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The key with full access; a prefix or profile without it gets it made.
HKEY OpenRunKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

}  // namespace

bool WriteRunValue(const std::string& executablePath) {
    HKEY key = OpenRunKey();
    if (key == nullptr) {
        return false;
    }
    const std::wstring data = Wide(executablePath);
    // The stored size counts the terminating zero.
    RegSetValueExW(key, Wide(RunValueName(executablePath)).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return true;
}

void RemoveRunValue(const std::string& executablePath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueW(key, Wide(RunValueName(executablePath)).c_str());
    RegCloseKey(key);
}
