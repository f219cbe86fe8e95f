#include "base/OpenFileLimit.h"

// Winsock counts no sockets against a limit of open files.
void RaiseOpenFileLimit() {}
