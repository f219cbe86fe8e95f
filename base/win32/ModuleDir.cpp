#include "base/ModuleDir.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cwctype>
#include <vector>

#include "base/win32/WideText.h"

namespace {

// The value of an environment variable in UTF-8; empty when it is not set.
std::string Environment(const wchar_t* name) {
    std::vector<wchar_t> value(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            return {};
        }
        if (length < value.size()) {
            return Utf8(std::wstring(value.data(), length));
        }
        value.resize(length);
    }
}

std::string Lowered(const std::string& text) {
    std::wstring wide = Wide(text);
    for (wchar_t& c : wide) {
        c = static_cast<wchar_t>(std::towlower(c));
        if (c == L'/') {
            c = L'\\';
        }
    }
    return Utf8(wide);
}

// True when a file can be made in directory: the one test of a folder's access rights
// that holds for every kind of them.
bool CanCreateIn(const std::string& directory) {
    const std::wstring probe = Wide(PathIn(directory, "lumochron-write-test.tmp"));
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

}  // namespace

std::string ExecutablePath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // A path given in its short form (PROGRA~1) becomes the long one the user sees.
    const std::wstring full(path.begin(), path.end());
    const DWORD longLength = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (longLength == 0) {
        return Utf8(full);
    }
    std::wstring expanded(longLength, L'\0');
    const DWORD written = GetLongPathNameW(full.c_str(), expanded.data(), longLength);
    expanded.resize(written);
    return Utf8(written == 0 ? full : expanded);
}

std::string GetModuleDir() {
    static const std::string directory = [] {
        const std::string path = ExecutablePath();
        // Cut at the last separator: UTF-8 never holds the byte of a backslash inside
        // another character, as a multibyte code page may.
        const std::size_t separator = path.find_last_of("\\/");
        return separator == std::string::npos ? std::string() : path.substr(0, separator);
    }();
    return directory;
}

std::string PathIn(const std::string& directory, const std::string& name) {
    return directory + "\\" + name;
}

std::string ConfigHome() {
    const std::string appData = Environment(L"APPDATA");
    return appData.empty() ? PathIn(Environment(L"USERPROFILE"), "AppData\\Roaming") : appData;
}

bool IsInstalledProgramDir(const std::string& programDir) {
    const std::string program = Lowered(programDir) + "\\";
    std::vector<std::string> folders;
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        folders.push_back(Environment(name));
    }
    // Where an installer for this user alone puts its programs.
    const std::string local = Environment(L"LOCALAPPDATA");
    if (!local.empty()) {
        folders.push_back(PathIn(local, "Programs"));
    }
    for (const std::string& folder : folders) {
        if (!folder.empty() && program.starts_with(Lowered(folder) + "\\")) {
            return true;
        }
    }
    return false;
}

std::string SettingsPathFor(const std::string& programDir, const std::string& configHome) {
    const std::string besideProgram = PathIn(programDir, "Set.ini");
    if (!programDir.empty() && !IsInstalledProgramDir(programDir) &&
        (GetFileAttributesW(Wide(besideProgram).c_str()) != INVALID_FILE_ATTRIBUTES ||
         CanCreateIn(programDir))) {
        return besideProgram;
    }
    return PathIn(PathIn(configHome, "Lumochron"), "Set.ini");
}

std::string SystemSettingsPath() {
    return PathIn(SystemRuntimeStateDir(), "Set.ini");
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring absolute(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, absolute.data(), nullptr);
    if (written == 0 || written >= length) {
        return path;
    }
    absolute.resize(written);
    return Utf8(absolute);
}

std::string RuntimeStateDir() {
    const std::string local = Environment(L"LOCALAPPDATA");
    return PathIn(local.empty() ? ConfigHome() : local, "Lumochron");
}

namespace {

// The machine's application data folder: by the system's known folder, which also a
// service has whose environment names it otherwise (Wine gives the machine's account
// its Public folder there) or not at all.
std::string ProgramDataDir() {
    wchar_t* path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path) == S_OK) {
        const std::string folder = Utf8(path);
        CoTaskMemFree(path);
        return folder;
    }
    CoTaskMemFree(path);
    const std::string programData = Environment(L"ProgramData");
    return programData.empty() ? "C:\\ProgramData" : programData;
}

}  // namespace

std::string SystemRuntimeStateDir() {
    return PathIn(ProgramDataDir(), "Lumochron");
}

std::string UserRuntimeStateDir() {
    return RuntimeStateDir();
}

std::optional<std::string> UserStateDir() {
    return RuntimeStateDir();
}
