/*
 * Reads and sets on which processors threads may run, for the calling thread or for one about to
 * be created, and keeps a requested stack size from falling below the system's minimum.
 */
#include "base/Threads.h"

#include <limits.h>
#include <sched.h>

#include <algorithm>

std::vector<int> ThreadProcessors() {
    std::vector<int> processors;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0) {
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &allowed)) {
                processors.push_back(processor);
            }
        }
    }
    return processors;
}

void StartOnProcessor(pthread_attr_t& attributes, int processor) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
}

// An empty list, as ThreadProcessors gives on failure, is refused by the kernel and leaves the
// thread's processors as they were.
void AllowProcessors(const std::vector<int>& processors) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    for (const int processor : processors) {
        CPU_SET(processor, &allowed);
    }
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
}

std::size_t ThreadStackSize(std::size_t wanted) {
    return std::max<std::size_t>(wanted, PTHREAD_STACK_MIN);
}
