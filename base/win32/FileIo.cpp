#include "base/FileIo.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h names ReplaceFileA and ReplaceFileW by a macro of this file's function.
#undef ReplaceFile

#include <cerrno>
#include <chrono>
#include <random>

#include "base/InPlaceRewrite.h"
#include "base/win32/WideText.h"
#include "res/StringIds.h"

// Paths are UTF-8 and go to the system through its wide functions, so that a folder
// named in Chinese (or in any script the ANSI code page lacks) works.

namespace {

constexpr auto kLockDeadline = std::chrono::seconds(5);
constexpr std::wstring_view kTemporaryInfix = L".tmp-";
constexpr std::size_t kTemporaryRandom = 6;

// Closes a file handle when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (Valid()) {
            CloseHandle(m_handle);
        }
    }
    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// The C library's error for the errors that it has a word for, so that a failure
// reads as on every other system ("No such file or directory"); 0 for the others.
int ErrnoOf(const std::string& path, DWORD error) {
    const std::wstring wide = Wide(path);
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            // A file that stands where a folder of the path should.
            for (std::size_t separator = wide.find_last_of(L"\\/");
                 separator != 0 && separator != std::wstring::npos;
                 separator = wide.find_last_of(L"\\/", separator - 1)) {
                const DWORD attributes = GetFileAttributesW(wide.substr(0, separator).c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES) {
                    return attributes & FILE_ATTRIBUTE_DIRECTORY ? ENOENT : ENOTDIR;
                }
            }
            return ENOENT;
        case ERROR_ACCESS_DENIED: {
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                       ? EISDIR
                       : EACCES;
        }
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        default:
            return 0;
    }
}

FileOutcome SystemError(const std::string& path, DWORD error) {
    const int known = ErrnoOf(path, error);
    return known != 0 ? FileOutcome::SystemError(path, known)
                      : FileOutcome::WithReason(path, SystemMessage(error));
}

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME;
}

std::wstring ParentDirectory(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? L"." : path.substr(0, separator);
}

void MakeParentDirectories(const std::wstring& path) {
    for (std::size_t separator = path.find_first_of(L"\\/", 1); separator != std::wstring::npos;
         separator = path.find_first_of(L"\\/", separator + 1)) {
        CreateDirectoryW(path.substr(0, separator).c_str(), nullptr);
    }
}

bool WriteAll(HANDLE file, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr)) {
            return false;
        }
        done += written;
    }
    return true;
}

FileOutcome ReadHandle(HANDLE file, const std::string& name, std::string& text, std::size_t limit) {
    text.clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                return {};  // the writer of a pipe is done
            }
            return SystemError(name, error);
        }
        if (got == 0) {
            return {};
        }
        if (got > limit - text.size()) {
            text.clear();
            return FileOutcome::Failed(FormatText(kFmtOverLimit, name, static_cast<int>(limit)));
        }
        text.append(buffer, got);
    }
}

// Writers of one path take turns by a mutex named after the path. A lock on the file
// itself would keep it open, and Windows renames nothing over an open file. The mutex
// of a writer that was killed is given to the next one (WAIT_ABANDONED).
class WriterTurn {
public:
    explicit WriterTurn(const std::wstring& path) {
        std::wstring name = L"Local\\lumochron-file-";
        for (const wchar_t c : path) {
            name += c == L'\\' || c == L'/' ? L'|' : static_cast<wchar_t>(towlower(c));
        }
        m_mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;
    ~WriterTurn() {
        if (m_held) {
            ReleaseMutex(m_mutex);
        }
        if (m_mutex != nullptr) {
            CloseHandle(m_mutex);
        }
    }

    FileOutcome Take(const std::string& path) {
        if (m_mutex == nullptr) {
            return SystemError(path, GetLastError());
        }
        const DWORD waited = WaitForSingleObject(
            m_mutex, static_cast<DWORD>(std::chrono::milliseconds(kLockDeadline).count()));
        m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        if (!m_held) {
            return FileOutcome::Failed(
                FormatText(kFmtFileLocked, path, static_cast<int>(kLockDeadline.count())));
        }
        return {};
    }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

// Removes the temporary files that killed writers of path left: any there are while
// this writer has its turn are no other's at work.
void RemoveLeftTemporaries(const std::wstring& path) {
    const std::wstring prefix = path + std::wstring(kTemporaryInfix);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::wstring directory = ParentDirectory(path);
    const std::size_t nameLength =
        prefix.size() - directory.size() - 1 + kTemporaryRandom;  // the name alone
    do {
        if (std::wstring_view(found.cFileName).size() == nameLength) {
            DeleteFileW((directory + L"\\" + found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A temporary file of its own beside path, under a name no other writer can foresee.
HANDLE MakeTemporaryFile(const std::wstring& path, std::wstring& tempPath) {
    static constexpr std::wstring_view kLetters =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + std::wstring(kTemporaryInfix);
        for (std::size_t i = 0; i < kTemporaryRandom; ++i) {
            tempPath += kLetters[random() % kLetters.size()];
        }
        const HANDLE file = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// An open handle for RewriteKeepingOld; its errors are GetLastError's.
class HandleInPlace : public InPlaceFile {
public:
    explicit HandleInPlace(HANDLE file) : m_file(file) {}

    int WriteAt(std::uint64_t offset, std::string_view bytes) override {
        while (!bytes.empty()) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            DWORD written = 0;
            if (!WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at)) {
                return static_cast<int>(GetLastError());
            }
            if (written == 0) {
                return ERROR_WRITE_FAULT;
            }
            bytes.remove_prefix(written);
            offset += written;
        }
        return 0;
    }
    int Truncate(std::uint64_t length) override {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(length);
        return SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) && SetEndOfFile(m_file)
                   ? 0
                   : static_cast<int>(GetLastError());
    }
    int Flush() override { return FlushFileBuffers(m_file) ? 0 : static_cast<int>(GetLastError()); }

private:
    HANDLE m_file;
};

// Rewrites the file where it stands; a refused write leaves it as it was
// (RewriteKeepingOld).
FileOutcome RewriteInPlace(const std::string& path, const std::wstring& wide,
                           const std::string& text) {
    const Handle file(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        return SystemError(path, GetLastError());
    }
    std::string old;
    if (FileOutcome read = ReadHandle(file.Get(), path, old, kNoSizeLimit); !read) {
        return read;
    }
    HandleInPlace inPlace(file.Get());
    if (const int error = RewriteKeepingOld(inPlace, old, text); error != 0) {
        return SystemError(path, static_cast<DWORD>(error));
    }
    return {};
}

FileOutcome ReplaceRegularFile(const std::string& path, const std::wstring& wide, bool missing,
                               const std::function<std::optional<std::string>()>& makeText) {
    if (missing) {
        MakeParentDirectories(wide);
    }
    WriterTurn turn(wide);
    if (FileOutcome taken = turn.Take(path); !taken) {
        return taken;
    }
    RemoveLeftTemporaries(wide);
    const std::optional<std::string> text = makeText();
    if (!text) {
        return FileOutcome::Failed(FormatText(kFmtFileLeftAlone, path));
    }
    missing = GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
    std::wstring tempPath;
    const HANDLE temp = MakeTemporaryFile(wide, tempPath);
    if (temp == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder that refuses new files: the file itself may still be writable.
        if (!missing && error == ERROR_ACCESS_DENIED) {
            return RewriteInPlace(path, wide, *text);
        }
        return SystemError(path, error);
    }
    const bool written = WriteAll(temp, *text) && FlushFileBuffers(temp);
    DWORD error = written ? 0 : GetLastError();
    CloseHandle(temp);
    // ReplaceFileW keeps the old file's attributes and access rights on the new one.
    if (written &&
        !(missing ? MoveFileExW(tempPath.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH)
                  : ReplaceFileW(wide.c_str(), tempPath.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
                        MoveFileExW(tempPath.c_str(), wide.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(tempPath.c_str());
        return SystemError(path, error);
    }
    return {};
}

}  // namespace

FileOutcome ReadDescriptor(int fd, const std::string& name, std::string& text, std::size_t limit) {
    // The bytes as they come, not a text mode's line ends.
    _setmode(fd, _O_BINARY);
    return ReadHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), name, text, limit);
}

FileOutcome ReadFile(const std::string& path, std::string& text, std::size_t limit) {
    text.clear();
    const Handle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        return IsMissing(error) ? FileOutcome() : SystemError(path, error);
    }
    return ReadHandle(file.Get(), path, text, limit);
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

mode_t FileModeOr(const std::string&, mode_t otherwise) {
    return otherwise;  // access rights come from the folder, not from bits
}

FileOutcome ReplaceFile(const std::string& path,
                        const std::function<std::optional<std::string>()>& makeText, mode_t) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (!IsMissing(error)) {
            return SystemError(path, error);
        }
        return ReplaceRegularFile(path, wide, true, makeText);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return FileOutcome::SystemError(path, EISDIR);
    }
    // A device (NUL, CON) or a pipe is written through, not replaced.
    const Handle probe(CreateFileW(wide.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.Valid() && GetFileType(probe.Get()) != FILE_TYPE_DISK) {
        const std::optional<std::string> text = makeText();
        if (!text) {
            return FileOutcome::Failed(FormatText(kFmtFileLeftAlone, path));
        }
        return WriteAll(probe.Get(), *text) ? FileOutcome() : SystemError(path, GetLastError());
    }
    return ReplaceRegularFile(path, wide, false, makeText);
}

FileOutcome PublishFile(const std::string& path, const std::string& text, mode_t) {
    const std::wstring wide = Wide(path);
    // A temporary file another writer still has open cannot be deleted; one a killed
    // writer left can.
    RemoveLeftTemporaries(wide);
    std::wstring tempPath;
    const HANDLE temp = MakeTemporaryFile(wide, tempPath);
    if (temp == INVALID_HANDLE_VALUE) {
        return SystemError(path, GetLastError());
    }
    const bool written = WriteAll(temp, text) && FlushFileBuffers(temp);
    DWORD error = written ? 0 : GetLastError();
    CloseHandle(temp);
    if (written && !MoveFileExW(tempPath.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
    }
    if (error != 0) {
        DeleteFileW(tempPath.c_str());
        return SystemError(path, error);
    }
    return {};
}
