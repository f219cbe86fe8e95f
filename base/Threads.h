#pragma once

#include <pthread.h>

#include <cstddef>
#include <vector>

// The processors the calling thread may run on, in the system's order; empty when the
// system does not say.
std::vector<int> ThreadProcessors();

// Makes a thread created with attributes start on processor, where the system lets the
// attributes say so (not on Windows, whose threads start where its scheduler puts them).
void StartOnProcessor(pthread_attr_t& attributes, int processor);

// Lets the calling thread run on each of processors.
void AllowProcessors(const std::vector<int>& processors);

// A thread's stack of wanted bytes, or the least the system allows when that is more.
std::size_t ThreadStackSize(std::size_t wanted);
