/*
 * Holds a lock on a path through flock on an open file, so closing m_file is what releases it.
 * Take gives up any earlier lock first, then tries without waiting; when refused, it reads the
 * holder's process id from the file. The file itself stays in place on release.
 */
#include "base/ProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/FileDescriptor.h"

ProcessLock::~ProcessLock() {
    Release();
}

void ProcessLock::Release() {
    if (m_file >= 0) {
        close(static_cast<int>(m_file));
        m_file = -1;
    }
}

ProcessLock::Outcome ProcessLock::Take(const std::string& path) {
    Release();
    m_holder.reset();
    m_error.clear();
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) {
        // The error can be ignored because a missing directory makes the open below fail, and that
        // failure is reported.
        std::filesystem::create_directories(parent, ignored);
    }
    // O_NOFOLLOW refuses a symbolic link as the last path component; O_CLOEXEC keeps an executed
    // program from inheriting the lock.
    FileDescriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.Get() < 0) {
        m_error = path + ": " + std::strerror(errno);
        return Outcome::Failed;
    }
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            m_error = path + ": " + std::strerror(errno);
            return Outcome::Failed;
        }
        char text[32] = {};
        const ssize_t got = pread(fd.Get(), text, sizeof text - 1, 0);
        long pid = 0;
        const char* end = text + (got > 0 ? got : 0);
        // Parsing stops at the first non-digit, so "412\n" gives 412; an empty file leaves
        // m_holder unset.
        if (const auto [stop, error] = std::from_chars(text, end, pid);
            error == std::errc() && pid > 0) {
            m_holder = pid;
        }
        return Outcome::HeldByAnother;
    }
    // The file names this process alone. The lock holds also where it cannot: only
    // the message of a refused process is poorer.
    const std::string pid = std::to_string(getpid()) + "\n";
    [[maybe_unused]] const bool named =
        ftruncate(fd.Get(), 0) == 0 &&
        pwrite(fd.Get(), pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    m_file = fd.Release();
    return Outcome::Taken;
}
