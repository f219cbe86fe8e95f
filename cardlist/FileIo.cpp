#include "cardlist/FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "link/FileDescriptor.h"

namespace {

std::string ParentDirectory(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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

// Opens and locks the temporary file that a new version of the settings file is
// written to. The lock is what makes writers take turns: a writer that got the lock
// on a file that has meanwhile been renamed over the settings file tries again.
// A temporary file left behind by a killed writer is simply taken over; a symbolic
// link in its place is not followed.
int LockTemporaryFile(const std::string& tempPath) {
    bool madeDirectories = false;
    for (;;) {
        int fd = open(tempPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == ENOENT && !madeDirectories) {
                MakeParentDirectories(tempPath);
                madeDirectories = true;
                continue;
            }
            return -1;
        }
        int locked;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat opened {};
        struct stat named {};
        if (locked == 0 && fstat(fd, &opened) == 0 && stat(tempPath.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            return fd;
        }
        close(fd);
        if (locked != 0) {
            return -1;
        }
    }
}

}  // namespace

std::optional<std::string> ReadFileText(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    FileDescriptor file(fd);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Rewrites an existing file where it stands: the new text from its start, the rest
// cut off, flushed. Writers take turns by a lock on the file itself.
bool RewriteInPlace(const std::string& path,
                    const std::function<std::optional<std::string>()>& makeText) {
    FileDescriptor file(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0) {
        return false;
    }
    int locked;
    do {
        locked = flock(file.Get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        return false;
    }
    const std::optional<std::string> text = makeText();
    return text && lseek(file.Get(), 0, SEEK_SET) == 0 && WriteAll(file.Get(), *text) &&
           ftruncate(file.Get(), static_cast<off_t>(text->size())) == 0 && fsync(file.Get()) == 0;
}

bool ReplaceFile(const std::string& path,
                 const std::function<std::optional<std::string>()>& makeText) {
    const std::string tempPath = path + ".tmp";
    FileDescriptor temp(LockTemporaryFile(tempPath));
    if (temp.Get() < 0) {
        // A directory that refuses new files (a file kept beside the program in a
        // directory of the system's): the file itself may still be writable.
        return (errno == EACCES || errno == EPERM) && RewriteInPlace(path, makeText);
    }
    const std::optional<std::string> text = makeText();
    bool written = false;
    if (text) {
        struct stat old {};
        written = ftruncate(temp.Get(), 0) == 0 && WriteAll(temp.Get(), *text) &&
                  (stat(path.c_str(), &old) != 0 || fchmod(temp.Get(), old.st_mode & 07777) == 0) &&
                  fsync(temp.Get()) == 0 && rename(tempPath.c_str(), path.c_str()) == 0;
    }
    if (!written) {
        unlink(tempPath.c_str());
        return false;
    }
    FileDescriptor directory(
        open(ParentDirectory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.Get() >= 0 && fsync(directory.Get()) == 0;
}
