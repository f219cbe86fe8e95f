/*
 * Checks whether fd is the stream that JOURNAL_STREAM names, by device and inode.
 */
#include "base/JournalStream.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

bool IsJournalStream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char end = 0;
    struct stat status {};
    // The %c catches trailing text: "8:123x" converts three items instead of two and is refused.
    return stream != nullptr && std::sscanf(stream, "%llu:%llu%c", &device, &inode, &end) == 2 &&
           fstat(fd, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}
