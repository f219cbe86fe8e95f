/*
 * Turns the process's affinity mask into a list of processor numbers, and such a list back into a
 * mask for the calling thread; bit n stands for processor n.
 */
#include "base/Threads.h"

#include <windows.h>

std::vector<int> ThreadProcessors() {
    std::vector<int> processors;
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (int processor = 0; processor < static_cast<int>(8 * sizeof process); ++processor) {
            if (process & (DWORD_PTR{1} << processor)) {
                processors.push_back(processor);
            }
        }
    }
    return processors;
}

void StartOnProcessor(pthread_attr_t&, int) {}

void AllowProcessors(const std::vector<int>& processors) {
    DWORD_PTR mask = 0;
    // Processors 0 and 2 give mask 5; an empty list leaves the thread's affinity as it was.
    for (const int processor : processors) {
        mask |= DWORD_PTR{1} << processor;
    }
    if (mask != 0) {
        SetThreadAffinityMask(GetCurrentThread(), mask);
    }
}

std::size_t ThreadStackSize(std::size_t wanted) {
    return wanted;  // Windows rounds a stack up to its granularity itself
}
