#pragma once

// Sets and removes the environment variables of this process, for tests of what reads
// them.
void SetEnvironment(const char* name, const char* value);
void UnsetEnvironment(const char* name);

// Whether files carry the permission bits of POSIX (mode_t), which Windows' access
// rights do not: a test of those bits has nothing to check there.
bool FilesHaveModeBits();
