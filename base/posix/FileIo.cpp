#include "base/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "base/FileDescriptor.h"
#include "base/InPlaceRewrite.h"
#include "res/StringIds.h"

namespace {

constexpr auto kLockDeadline = std::chrono::seconds(5);
constexpr auto kLockRetry = std::chrono::milliseconds(20);
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporaryRandom = 6;

std::string ParentDirectory(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void MakeParentDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

FileOutcome LeftAlone(const std::string& path) {
    return FileOutcome::Failed(FormatText(kFmtFileLeftAlone, path));
}

// Takes the exclusive lock on the open file, trying again until the deadline.
FileOutcome LockWithDeadline(int fd, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kLockDeadline;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return {};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return FileOutcome::SystemError(path, errno);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return FileOutcome::Failed(
                FormatText(kFmtFileLocked, path, static_cast<int>(kLockDeadline.count())));
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

// Where a write to a path goes.
struct Target {
    std::string path;           // a regular file, or where a new one is made
    bool writeThrough = false;  // a character device or a FIFO: written, not replaced
};

// Follows a symbolic link at path only as the protected_symlinks rule would: when it
// belongs to the user running the program or to the owner of its directory.
FileOutcome FindTarget(const std::string& path, Target& target) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return FileOutcome::SystemError(path, errno);
        }
        target.path = path;
        return {};
    }
    target.path = path;
    if (S_ISLNK(info.st_mode)) {
        struct stat directory {};
        const std::string parent = ParentDirectory(path);
        if (stat(parent.c_str(), &directory) != 0) {
            return FileOutcome::SystemError(parent, errno);
        }
        if (info.st_uid != geteuid() && info.st_uid != directory.st_uid) {
            return FileOutcome::Failed(
                FormatText(kFmtForeignLink, path, static_cast<int>(info.st_uid)));
        }
        if (stat(path.c_str(), &info) != 0) {
            return FileOutcome::SystemError(path, errno);
        }
        if (S_ISREG(info.st_mode)) {
            char resolved[PATH_MAX];
            if (realpath(path.c_str(), resolved) == nullptr) {
                return FileOutcome::SystemError(path, errno);
            }
            target.path = resolved;
        }
    }
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        target.writeThrough = true;
    } else if (S_ISDIR(info.st_mode)) {
        return FileOutcome::SystemError(path, EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        return FileOutcome::Failed(FormatText(kFmtNotAFileToWrite, path));
    }
    return {};
}

// Writes the text into a device or FIFO as it stands.
FileOutcome WriteThrough(const std::string& path,
                         const std::function<std::optional<std::string>()>& makeText) {
    FileDescriptor file(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0) {
        return FileOutcome::SystemError(path, errno);
    }
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        return FileOutcome::Failed(FormatText(kFmtChangedWhileWritten, path));
    }
    const std::optional<std::string> text = makeText();
    if (!text) {
        return LeftAlone(path);
    }
    return WriteAll(file.Get(), *text) ? FileOutcome() : FileOutcome::SystemError(path, errno);
}

// Takes the lock that makes writers of path take turns: the file's own, or while
// there is no file yet the directory's, which every writer that would make it takes.
// locked then holds it; `missing` tells that there is no file. A
// writer that got the lock on a file that has meanwhile been replaced, or on the
// directory of a file that has meanwhile been made, tries again.
FileOutcome LockFile(const std::string& path, FileDescriptor& locked, bool& missing) {
    bool madeDirectories = false;
    for (;;) {
        missing = false;
        FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.Get() < 0 && errno == ENOENT) {
            missing = true;
            const std::string parent = ParentDirectory(path);
            fd = FileDescriptor(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (fd.Get() < 0 && errno == ENOENT && !madeDirectories) {
                MakeParentDirectories(path);
                madeDirectories = true;
                continue;
            }
            if (fd.Get() < 0) {
                return FileOutcome::SystemError(parent, errno);
            }
        } else if (fd.Get() < 0) {
            return FileOutcome::SystemError(path, errno);
        }
        if (FileOutcome lock = LockWithDeadline(fd.Get(), path); !lock) {
            return lock;
        }
        struct stat opened {};
        struct stat named {};
        const bool exists = lstat(path.c_str(), &named) == 0;
        if (missing ? !exists && errno == ENOENT
                    : exists && fstat(fd.Get(), &opened) == 0 && opened.st_dev == named.st_dev &&
                          opened.st_ino == named.st_ino) {
            locked = std::move(fd);
            return {};
        }
    }
}

// Makes a temporary file of its own beside path, under a name no other user can
// foresee; -1 with errno when it cannot be made.
int MakeTemporaryFile(const std::string& path, mode_t mode, std::string& tempPath) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + std::string(kTemporaryInfix);
        for (std::size_t i = 0; i < kTemporaryRandom; ++i) {
            tempPath += kLetters[random() % kLetters.size()];
        }
        const int fd =
            open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Removes the temporary files that killed writers of path left. ReplaceFile's writer
// calls it holding the lock on path: any there are then are no other's at work.
// PublishFile's writers take no turns but each holds a lock on its temporary file for
// as long as the file is there, which the kernel lets go of when the writer dies: with
// `unlockedOnly`, only a file that can be locked goes, being nobody's.
void RemoveLeftTemporaries(const std::string& path, bool unlockedOnly) {
    const std::string prefix = BaseName(path) + std::string(kTemporaryInfix);
    DIR* entries = opendir(ParentDirectory(path).c_str());
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kTemporaryRandom || !name.starts_with(prefix)) {
            continue;
        }
        if (unlockedOnly) {
            const FileDescriptor left(openat(dirfd(entries), entry->d_name,
                                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (left.Get() < 0 || flock(left.Get(), LOCK_EX | LOCK_NB) != 0) {
                continue;
            }
        }
        unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
}

// An open descriptor for RewriteKeepingOld.
class DescriptorInPlace : public InPlaceFile {
public:
    explicit DescriptorInPlace(int fd) : m_fd(fd) {}

    int WriteAt(std::uint64_t offset, std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t written =
                pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (written == 0) {
                return EIO;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
            offset += static_cast<std::uint64_t>(written);
        }
        return 0;
    }
    int Truncate(std::uint64_t length) override {
        return ftruncate(m_fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
    }
    int Flush() override { return fsync(m_fd) == 0 ? 0 : errno; }

private:
    int m_fd;
};

// Rewrites the locked file where it stands; a refused write leaves it as it was
// (RewriteKeepingOld).
FileOutcome RewriteInPlace(const std::string& path, int lockedFd, const std::string& text) {
    FileDescriptor file(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    struct stat locked {};
    if (file.Get() < 0 || fstat(file.Get(), &opened) != 0 || fstat(lockedFd, &locked) != 0) {
        return FileOutcome::SystemError(path, errno);
    }
    if (opened.st_dev != locked.st_dev || opened.st_ino != locked.st_ino) {
        return FileOutcome::Failed(FormatText(kFmtChangedWhileWritten, path));
    }
    std::string old;
    if (FileOutcome read = ReadDescriptor(file.Get(), path, old); !read) {
        return read;
    }
    DescriptorInPlace inPlace(file.Get());
    if (const int error = RewriteKeepingOld(inPlace, old, text); error != 0) {
        return FileOutcome::SystemError(path, error);
    }
    return {};
}

FileOutcome ReplaceRegularFile(const std::string& path,
                               const std::function<std::optional<std::string>()>& makeText,
                               mode_t newFileMode) {
    FileDescriptor locked;
    bool missing = false;
    if (FileOutcome lock = LockFile(path, locked, missing); !lock) {
        return lock;
    }
    RemoveLeftTemporaries(path, false);
    const std::optional<std::string> text = makeText();
    if (!text) {
        return LeftAlone(path);
    }
    // A new file takes newFileMode less the umask as the kernel applies it; a replaced
    // one keeps its permissions.
    struct stat old {};
    if (!missing && fstat(locked.Get(), &old) != 0) {
        return FileOutcome::SystemError(path, errno);
    }
    std::string tempPath;
    FileDescriptor temp(MakeTemporaryFile(path, missing ? newFileMode : 0600, tempPath));
    if (temp.Get() < 0) {
        // A directory that refuses new files (a file kept beside the program in a
        // directory of the system's): the file itself may still be writable.
        if (!missing && (errno == EACCES || errno == EPERM)) {
            return RewriteInPlace(path, locked.Get(), *text);
        }
        return FileOutcome::SystemError(path, errno);
    }
    if (!WriteAll(temp.Get(), *text) ||
        (!missing && fchmod(temp.Get(), old.st_mode & 07777) != 0) || fsync(temp.Get()) != 0 ||
        rename(tempPath.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(tempPath.c_str());
        return FileOutcome::SystemError(path, error);
    }
    const std::string parent = ParentDirectory(path);
    FileDescriptor directory(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() < 0 || fsync(directory.Get()) != 0) {
        return FileOutcome::SystemError(parent, errno);
    }
    return {};
}

// A temporary file of its own beside path, locked; none, with errno, when none can be
// made.
FileDescriptor MakeLockedTemporary(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + std::string(kTemporaryInfix) + "XXXXXX";
        FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
        if (fd.Get() < 0 || flock(fd.Get(), LOCK_EX) != 0) {
            return FileDescriptor();
        }
        // Another writer's clean-up may have taken it for a leftover before the lock.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd.Get(), &opened) == 0 && stat(temporary.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            return fd;
        }
    }
    errno = EEXIST;
    return FileDescriptor();
}

}  // namespace

FileOutcome ReadDescriptor(int fd, const std::string& name, std::string& text, std::size_t limit) {
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return FileOutcome::SystemError(name, errno);
        }
        if (got == 0) {
            return {};
        }
        if (static_cast<std::size_t>(got) > limit - text.size()) {
            text.clear();
            return FileOutcome::Failed(FormatText(kFmtOverLimit, name, static_cast<int>(limit)));
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

FileOutcome ReadFile(const std::string& path, std::string& text, std::size_t limit) {
    text.clear();
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        // ENOTDIR: a file stands where a directory of the path should; the file is not there.
        return errno == ENOENT || errno == ENOTDIR ? FileOutcome()
                                                   : FileOutcome::SystemError(path, errno);
    }
    return ReadDescriptor(file.Get(), path, text, limit);
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

mode_t FileModeOr(const std::string& path, mode_t otherwise) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : otherwise;
}

FileOutcome ReplaceFile(const std::string& path,
                        const std::function<std::optional<std::string>()>& makeText,
                        mode_t newFileMode) {
    Target target;
    if (FileOutcome found = FindTarget(path, target); !found) {
        return found;
    }
    return target.writeThrough ? WriteThrough(target.path, makeText)
                               : ReplaceRegularFile(target.path, makeText, newFileMode);
}

FileOutcome PublishFile(const std::string& path, const std::string& text, mode_t mode) {
    RemoveLeftTemporaries(path, true);
    std::string temporary;
    const FileDescriptor fd(MakeLockedTemporary(path, temporary));
    if (fd.Get() < 0) {
        return FileOutcome::SystemError(path, errno);
    }
    FileOutcome outcome;
    if (fchmod(fd.Get(), mode) != 0) {
        outcome = FileOutcome::SystemError(temporary, errno);
    }
    if (outcome && !WriteAll(fd.Get(), text)) {
        outcome = FileOutcome::SystemError(temporary, errno);
    }
    // On the disk before its name stands for the file: a crash leaves the old text.
    if (outcome && fsync(fd.Get()) != 0) {
        outcome = FileOutcome::SystemError(temporary, errno);
    }
    if (outcome && std::rename(temporary.c_str(), path.c_str()) != 0) {
        outcome = FileOutcome::SystemError(path, errno);
    }
    if (!outcome) {
        unlink(temporary.c_str());
    }
    return outcome;
}
