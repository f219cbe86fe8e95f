/*
 * Searches the control messages for the kernel's receive stamp and reads the real-time clock when
 * there is none.
 */
#include "base/posix/ArrivalTime.h"

#include <sys/time.h>

#include <cstring>
#include <ctime>

std::int64_t ArrivalTimeUs(msghdr& message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMP) {
            timeval stamp{};
            // Copied out, since control data need not be aligned for a timeval.
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            return std::int64_t{stamp.tv_sec} * 1000000 + stamp.tv_usec;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}
