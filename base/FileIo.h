#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>

// Whether a file was read or written; when not, why, in a text that names the file and
// gives the reason, such as "/home/a/Set.ini: Permission denied".
class FileOutcome {
public:
    FileOutcome() = default;  // done
    static FileOutcome Failed(std::string message);
    // The file's path and the system's text for errno value `error`.
    static FileOutcome SystemError(const std::string& path, int error);
    // The file's path and the reason the system gave.
    static FileOutcome WithReason(const std::string& path, const std::string& reason);

    explicit operator bool() const { return !m_message.has_value(); }
    // Why it failed; the empty text when it did not.
    std::string Message() const { return m_message.value_or(""); }
    // The same without the file's path in front, as the system gave it for a
    // SystemError ("Permission denied").
    std::string Reason() const { return Message().substr(m_reasonAt); }

private:
    std::optional<std::string> m_message;
    std::size_t m_reasonAt = 0;
};

constexpr std::size_t kNoSizeLimit = std::numeric_limits<std::size_t>::max();

// Reads the whole file into text: the empty text when the file does not exist (nor
// could: a file stands where a directory of its path should). Fails
// when it exists but cannot be read (permission denied, an I/O error, a directory) or
// holds more than `limit` bytes.
FileOutcome ReadFile(const std::string& path, std::string& text, std::size_t limit = kNoSizeLimit);
// The same for an open descriptor, such as standard input, named `name` in a failure.
FileOutcome ReadDescriptor(int fd, const std::string& name, std::string& text,
                           std::size_t limit = kNoSizeLimit);

// True when something stands at path: a file, a directory, or a symbolic link even
// when what it names is gone.
bool PathExists(const std::string& path);

// The permissions of the file at path, as ReplaceFile's newFileMode takes them, or
// `otherwise` when there is no file (or the system keeps no such bits).
mode_t FileModeOr(const std::string& path, mode_t otherwise);

// ReadFile's text; nothing when the file cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);

// Replaces the file at path in one step, so that a crash or a full disk leaves the
// old file or the new one, never a part: the new text goes to a temporary file of its
// own beside it (created exclusively, "PATH.tmp-" and six random characters), which is
// flushed to disk, given the old file's permissions and renamed over the old file, and
// the directory is flushed. Missing parent directories are made; a new file gets
// `newFileMode` less the umask.
//
// Writers of one path take turns by a lock on the file itself (on its directory while
// there is no file yet), taken with a deadline
// of a few seconds: another program that holds it longer makes the write fail with
// "another program holds the lock on PATH". makeText runs once this writer's turn has
// come, so it may read the current file and change it. It gives the new text, or
// nothing to leave the file alone. A temporary file left by a killed writer is removed
// by the next one.
//
// Only regular files are replaced. A symbolic link is followed only when it belongs to
// the user running the program or to the owner of the directory that holds it (the
// rule of the kernel's protected_symlinks); its target is then replaced. A character
// device or a FIFO (/dev/stdout, /dev/null, a pipe) is written through, not replaced;
// anything else is refused.
//
// Where the directory refuses the temporary file but the existing file is writable,
// the file is rewritten in place instead (RewriteKeepingOld): a write the system
// refuses, such as on a full disk, leaves it byte for byte as it was, but a crash
// during the rewrite can leave a mix of old and new.
FileOutcome ReplaceFile(const std::string& path,
                        const std::function<std::optional<std::string>()>& makeText,
                        mode_t newFileMode = 0666);

// Puts text at path in one rename, for a file other programs read while this one
// rewrites it (metrics for an exporter): a temporary file beside it, held by this
// writer while it is there, given mode whatever the umask and flushed to disk, renamed
// over the old one. The temporary files of killed writers go first. Not locked as
// ReplaceFile is: writers do not take turns, the last rename wins.
FileOutcome PublishFile(const std::string& path, const std::string& text, mode_t mode);
