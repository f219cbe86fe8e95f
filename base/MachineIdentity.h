#pragma once

#include <string>

// What tells this machine from others, for files that hold what was measured on it:
// the system's machine id (/etc/machine-id), else its host name; empty when neither
// can be read.
std::string MachineIdentity();
