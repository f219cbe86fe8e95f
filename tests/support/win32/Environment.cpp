#include "tests/support/Environment.h"

#include <cstdlib>

void SetEnvironment(const char* name, const char* value) {
    _putenv_s(name, value);
}

void UnsetEnvironment(const char* name) {
    _putenv_s(name, "");  // an empty value removes the variable
}

bool FilesHaveModeBits() {
    return false;
}
