#pragma once

#include <pthread.h>

#include <vector>

// The processors the calling thread may run on, in the system's order; empty when the
// system does not say.
std::vector<int> ThreadProcessors();

// Makes a thread created with attributes start on processor, where the system lets the
// attributes say so (not on Windows, whose threads start where its scheduler puts them).
void StartOnProcessor(pthread_attr_t& attributes, int processor);

// Lets the calling thread run on each of processors.
void AllowProcessors(const std::vector<int>& processors);
