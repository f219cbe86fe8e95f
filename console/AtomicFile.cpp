/*
 * Replaces a file so that readers see either the old text or the new. The text goes to a temporary
 * file beside the target, which is then renamed over it. A failure removes the temporary file and
 * leaves the target alone.
 */
#include "console/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error) {
            return false;
        }
    }
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file for its owner only; 0644 lets other users read it.
    bool ok = fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        ok = written > 0;
        done += ok ? static_cast<std::size_t>(written) : 0;
    }
    // The data is flushed before the rename, so a crash does not leave the new name on unwritten
    // contents.
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        std::remove(name.data());
    }
    return ok;
}
