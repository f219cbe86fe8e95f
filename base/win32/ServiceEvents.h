#pragma once

// The requests a long-running loop (WakeSources) takes from other threads of the
// program: the console's control handler and the service manager's. Each is made
// once, at the first call, so that a request that comes before the loop waits is
// still seen by it.

// Each is an event's HANDLE, which is a void*: declared so that the header stays
// free of windows.h.
// Set for good once a stop is asked for.
void* StopRequest();
// Set by a request to read the settings again; a wait takes it back.
void* ReloadRequest();
