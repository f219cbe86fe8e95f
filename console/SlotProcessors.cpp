/*
 * Reads which processors the calling thread may run on and spreads numbered threads over them.
 * Bind writes one processor into the attributes a thread is created with; Release widens the
 * calling thread to the full list again.
 */
#include "console/SlotProcessors.h"

#include <sched.h>

SlotProcessors SlotProcessors::OfThisThread() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> processors;
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0) {
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &allowed)) {
                processors.push_back(processor);
            }
        }
    }
    return SlotProcessors(std::move(processors));
}

int SlotProcessors::At(std::size_t index) const {
    // Indexes wrap round: with processors 0, 2 and 5, index 4 gives 4 % 3 = 1, so processor 2.
    // With an empty list, -1 makes Bind leave the attributes untouched.
    return m_processors.empty() ? -1 : m_processors[index % m_processors.size()];
}

void SlotProcessors::Bind(pthread_attr_t& attributes, std::size_t index) const {
    const int processor = At(index);
    if (processor < 0) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
}

void SlotProcessors::Release() const {
    if (m_processors.empty()) {
        return;
    }
    cpu_set_t all;
    CPU_ZERO(&all);
    for (const int processor : m_processors) {
        CPU_SET(processor, &all);
    }
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
}
