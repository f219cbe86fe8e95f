#pragma once

#include <cstdint>
#include <string_view>

// An open file as an in-place rewrite uses it. Each operation gives 0 when done, else
// the system's error number (errno, or GetLastError on Windows).
class InPlaceFile {
public:
    virtual ~InPlaceFile() = default;
    // Writes all of bytes at that offset, past the end too.
    virtual int WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
    // Cuts or extends the file to that length.
    virtual int Truncate(std::uint64_t length) = 0;
    // Puts what was written on the disk.
    virtual int Flush() = 0;
};

// Rewrites a file that holds `old` so that it holds `text`, where it stands, such that
// a write the system refuses (a full disk, a quota) leaves the file byte for byte as
// it was: the bytes beyond the old end are written first, which takes the new length
// from the file system before a byte of the old text changes, and on any failure
// after that the old bytes are put back and the file cut to its old length. Gives 0,
// or the error of the first step that failed.
//
// What no rewrite in place can close: a crash (power cut, the program killed) between
// the first byte written and the flush leaves a mix of old and new text.
int RewriteKeepingOld(InPlaceFile& file, std::string_view old, std::string_view text);
