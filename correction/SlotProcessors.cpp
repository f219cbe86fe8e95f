#include "correction/SlotProcessors.h"

SlotProcessors SlotProcessors::OfThisThread() {
    SlotProcessors processors;
    if (pthread_getaffinity_np(pthread_self(), sizeof processors.m_allowed,
                               &processors.m_allowed) == 0) {
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &processors.m_allowed)) {
                processors.m_processors.push_back(processor);
            }
        }
    }
    return processors;
}

void SlotProcessors::Bind(pthread_attr_t& attributes, std::size_t index) const {
    if (m_processors.empty()) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(m_processors[index % m_processors.size()], &one);
    pthread_attr_setaffinity_np(&attributes, sizeof one, &one);
}

void SlotProcessors::Release() const {
    if (!m_processors.empty()) {
        pthread_setaffinity_np(pthread_self(), sizeof m_allowed, &m_allowed);
    }
}
