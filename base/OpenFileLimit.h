#pragma once

// Each worker of a pass holds a socket: lifts the soft limit of open files to the
// hard one, so that a long card list does not run out of them. For the programs
// that run passes, once at start; nothing where the system has no such limit.
void RaiseOpenFileLimit();
