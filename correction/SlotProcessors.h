#pragma once

#include <pthread.h>

#include <cstddef>
#include <vector>

// The processors the workers of an aligned pass take in turn, slot by slot. A worker
// starts on the processor of its slot and goes to sleep there, so the timer that
// wakes it is one of that processor's, and the timers of neighbouring slots are on
// different processors. Left to themselves, the timers of neighbouring slots pile up
// on a few processors, each waking threads elsewhere; one whose timers fall due
// faster than it can wake their threads stops taking timers for a while (the
// kernel's hang guard), and every slot it holds is then late, by up to tens of
// milliseconds. Once asleep, a worker may wake on any of the processors, so that one
// kept busy by another program does not hold its workers back.
class SlotProcessors {
public:
    // The processors the calling thread may run on.
    static SlotProcessors OfThisThread();

    // Makes a thread created with attributes start on the processor of the slot at
    // index.
    void Bind(pthread_attr_t& attributes, std::size_t index) const;
    // Lets the calling thread run on any of the processors again; it stays where it
    // is until it sleeps.
    void Release() const;

private:
    SlotProcessors() = default;

    std::vector<int> m_processors;  // those the thread may run on, in order
};
