#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A lock that one process at a time holds on a file, for as long as the object
// lives; the system lets go of it when the process ends, however it ends, so a
// killed holder leaves nothing to clean up. The holder's process id stands in the
// file, for a message of the process that is refused.
class ProcessLock {
public:
    enum class Outcome { Taken, HeldByAnother, Failed };

    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Tries once, without waiting, to take the lock on the file at path, made (with
    // the directories missing before it) when it is not there.
    Outcome Take(const std::string& path);
    // After HeldByAnother: the holder's process id, when the file names one.
    std::optional<long> Holder() const { return m_holder; }
    // After Failed: the path and the system's reason.
    const std::string& Error() const { return m_error; }

private:
    void Release();

    std::intptr_t m_file = -1;  // a descriptor, or a HANDLE on Windows
    std::optional<long> m_holder;
    std::string m_error;
};
