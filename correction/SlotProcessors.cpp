/*
 * Spreads threads over the processors read from the calling thread, and later lifts that binding
 * for the thread that calls Release.
 */
#include "correction/SlotProcessors.h"

#include "base/Threads.h"

SlotProcessors SlotProcessors::OfThisThread() {
    SlotProcessors processors;
    processors.m_processors = ThreadProcessors();
    return processors;
}

void SlotProcessors::Bind(pthread_attr_t& attributes, std::size_t index) const {
    if (!m_processors.empty()) {
        // The remainder wraps round: with 4 processors, index 5 takes the second.
        StartOnProcessor(attributes, m_processors[index % m_processors.size()]);
    }
}

void SlotProcessors::Release() const {
    if (!m_processors.empty()) {
        AllowProcessors(m_processors);
    }
}
