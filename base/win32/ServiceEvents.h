#pragma once

#include <windows.h>

// The requests a long-running loop (WakeSources) takes from other threads of the
// program: the console's control handler and the service manager's. Each is made
// once, at the first call, so that a request that comes before the loop waits is
// still seen by it.

// Set for good once a stop is asked for.
HANDLE StopRequest();
// Set by a request to read the settings again; a wait takes it back.
HANDLE ReloadRequest();
