#pragma once

#include <sys/socket.h>

#include <cstdint>

// When a received message arrived, as its SO_TIMESTAMP control message tells (the
// socket has the option on), else now: Unix time in microseconds. For the POSIX side's
// own receivers and the simulator's link layer, which has no Windows side.
std::int64_t ArrivalTimeUs(msghdr& message);
