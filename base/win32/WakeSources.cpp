#include "base/WakeSources.h"

#include <windows.h>

#include "base/win32/ServiceEvents.h"

namespace {

// The console's control handler runs on a thread of its own and reaches the loop
// through the stop request.
BOOL WINAPI OnConsoleControl(DWORD event) {
    // A log-off reaches only the processes that outlive it, a service or a program
    // of another session's: some user's log-off is no reason for them to stop.
    if (event == CTRL_LOGOFF_EVENT) {
        return TRUE;
    }
    // Ctrl+C, Ctrl+Break, the console closing and a shutdown end the loop; it then
    // ends the program on its own.
    SetEvent(StopRequest());
    return TRUE;
}

}  // namespace

HANDLE StopRequest() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

HANDLE ReloadRequest() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

WakeSources::WakeSources() {
    if (StopRequest() != nullptr && ReloadRequest() != nullptr &&
        SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        m_signals = reinterpret_cast<std::intptr_t>(StopRequest());
    }
    const HANDLE posted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (posted != nullptr) {
        m_posted = reinterpret_cast<std::intptr_t>(posted);
    }
}

WakeSources::~WakeSources() {
    if (m_signals != -1) {
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    }
    if (m_posted != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(m_posted));
    }
}

bool WakeSources::Ready() const {
    return m_signals != -1 && m_posted != -1;
}

void WakeSources::Post() {
    SetEvent(reinterpret_cast<HANDLE>(m_posted));
}

WakeSources::Woken WakeSources::Wait(std::chrono::milliseconds timeout, int) {
    const HANDLE handles[] = {reinterpret_cast<HANDLE>(m_signals), ReloadRequest(),
                              reinterpret_cast<HANDLE>(m_posted)};
    const DWORD waited = WaitForMultipleObjects(
        3, handles, FALSE, static_cast<DWORD>(std::max<std::int64_t>(timeout.count(), 0)));
    Woken woken;
    woken.stop = waited == WAIT_OBJECT_0;
    woken.reload = waited == WAIT_OBJECT_0 + 1;
    woken.posted = waited == WAIT_OBJECT_0 + 2;
    return woken;
}
