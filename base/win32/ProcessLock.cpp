#include "base/ProcessLock.h"

#include <windows.h>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/win32/WideText.h"

namespace {

// The lock is a range of bytes far past the file's end: Windows' locks keep others
// from the bytes they cover, and the process id at the start must stay readable.
constexpr DWORD kLockedHigh = 0x40000000;

}  // namespace

ProcessLock::~ProcessLock() {
    Release();
}

void ProcessLock::Release() {
    if (m_file != -1) {
        // Closing the handle lets go of the lock.
        CloseHandle(reinterpret_cast<HANDLE>(m_file));
        m_file = -1;
    }
}

ProcessLock::Outcome ProcessLock::Take(const std::string& path) {
    Release();
    m_holder.reset();
    m_error.clear();
    const std::wstring wide = Wide(path);
    const std::filesystem::path parent = std::filesystem::path(wide).parent_path();
    std::error_code ignored;
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ignored);
    }
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = path + ": " + SystemMessage(GetLastError());
        return Outcome::Failed;
    }
    OVERLAPPED range{};
    range.OffsetHigh = kLockedHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            m_error = path + ": " + SystemMessage(error);
            CloseHandle(file);
            return Outcome::Failed;
        }
        char text[32] = {};
        DWORD got = 0;
        long pid = 0;
        if (::ReadFile(file, text, sizeof text - 1, &got, nullptr)) {
            if (const auto [stop, failed] = std::from_chars(text, text + got, pid);
                failed == std::errc() && pid > 0) {
                m_holder = pid;
            }
        }
        CloseHandle(file);
        return Outcome::HeldByAnother;
    }
    // The file names this process alone. The lock holds also where it cannot: only
    // the message of a refused process is poorer.
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    if (SetEndOfFile(file)) {
        WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    }
    m_file = reinterpret_cast<std::intptr_t>(file);
    return Outcome::Taken;
}
