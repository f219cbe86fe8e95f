#include "base/WakeSources.h"

#include <windows.h>

namespace {

// The console's control handler runs on a thread of its own and can only reach the
// loop through a handle it knows.
HANDLE g_stop = nullptr;

BOOL WINAPI OnConsoleControl(DWORD) {
    // Every event the handler receives (Ctrl+C, Ctrl+Break, close, log-off, shutdown)
    // ends the loop; it then ends the program on its own.
    SetEvent(g_stop);
    return TRUE;
}

}  // namespace

WakeSources::WakeSources() {
    if (g_stop == nullptr) {
        g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (g_stop != nullptr && SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
        m_signals = reinterpret_cast<std::intptr_t>(g_stop);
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
    const HANDLE handles[] = {reinterpret_cast<HANDLE>(m_signals),
                              reinterpret_cast<HANDLE>(m_posted)};
    const DWORD waited = WaitForMultipleObjects(
        2, handles, FALSE, static_cast<DWORD>(std::max<std::int64_t>(timeout.count(), 0)));
    Woken woken;
    woken.stop = waited == WAIT_OBJECT_0;
    woken.posted = waited == WAIT_OBJECT_0 + 1;
    return woken;
}
