/*
 * Runs a given body as a Windows service, and installs, removes, reloads and configures services
 * through the service manager. RunAsService puts the body in g_hosted and gives its own thread to
 * the dispatcher; the system calls ServiceMain on another thread, where Main runs the body, while
 * controls reach OnControl on the dispatcher's. A stop or reload passes between the two as an
 * event that the body's loop has to wait for. Both threads report states, under one mutex. The
 * managing functions return an error text, or nothing on success.
 */
#include "base/ServiceHost.h"

#include <windows.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "base/win32/ServiceEvents.h"
#include "base/win32/WideText.h"

namespace {

using namespace std::chrono_literals;

// The one event of the message table the program carries (cli/win32): its text is
// the line as it stands.
constexpr DWORD kEventLine = 1;
// How long a stop may take: a pass under way has its cards' workers report first.
constexpr DWORD kStopWaitHint = 15000;

// Where a service's event source is registered.
std::wstring EventSourceKey(const std::wstring& name) {
    return L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
}

std::string LastError() {
    return SystemMessage(GetLastError());
}

// A handle of the service manager that closes itself.
class ScHandle {
public:
    explicit ScHandle(SC_HANDLE handle) : m_handle(handle) {}
    ~ScHandle() {
        if (m_handle != nullptr) {
            CloseServiceHandle(m_handle);
        }
    }
    ScHandle(const ScHandle&) = delete;
    ScHandle& operator=(const ScHandle&) = delete;
    explicit operator bool() const { return m_handle != nullptr; }
    SC_HANDLE Get() const { return m_handle; }

private:
    SC_HANDLE m_handle;
};

// The service this process hosts, as ServiceMain and the control handler share it.
class HostedService final : public ServiceSession {
public:
    // Has to run before the dispatcher starts, since Main reads both fields without a lock. Only
    // the body's address is kept, so the function must live until the service has ended;
    // RunAsService sees to that by blocking in the dispatcher.
    void Start(const std::wstring& name, const std::function<int(ServiceSession&)>& body) {
        m_name = name;
        m_body = &body;
    }

    // The manager's thread for the service: registers the control handler, runs the
    // body and reports how it ended.
    void Main() {
        m_handle = RegisterServiceCtrlHandlerExW(m_name.c_str(), &HostedService::OnControl, this);
        if (m_handle == nullptr) {
            // Without a status handle no state can be reported, so the failure shows only in
            // ExitCode.
            m_exitCode = 1;
            return;
        }
        m_source = RegisterEventSourceW(nullptr, m_name.c_str());
        // The manager is told to allow 30 seconds for the start. Main does not report the running
        // state itself: the body has to call Running once it is ready, and until then no stop is
        // accepted.
        Report(SERVICE_START_PENDING, 0, 30000);
        // Stays 1 when the body throws, so that an exception ends the service as a failure.
        int code = 1;
        try {
            code = (*m_body)(*this);
        } catch (const std::exception& failure) {
            Log(3, failure.what());
        }
        // Stored before the final report, which lets the dispatcher return and RunAsService read
        // the code on its own thread.
        m_exitCode = code;
        if (m_source != nullptr) {
            DeregisterEventSource(m_source);
            // From here on Log does nothing instead of writing to a closed source.
            m_source = nullptr;
        }
        Report(SERVICE_STOPPED, code, 0);
    }

    int ExitCode() const { return m_exitCode; }

    void Running() override {
        const std::lock_guard lock(m_mutex);
        // Once a stop was taken, a late or repeated call must not turn the pending stop back into
        // a running state.
        if (!m_stopping) {
            ReportLocked(SERVICE_RUNNING, 0, 0);
        }
    }

    bool HasLog() const override { return true; }

    void Log(int priority, const std::string& text) override {
        if (m_source == nullptr) {
            return;
        }
        // Lower numbers are graver: 3 and below give an error, 4 a warning, 5 and above
        // information.
        const WORD type = priority <= 3   ? EVENTLOG_ERROR_TYPE
                          : priority == 4 ? EVENTLOG_WARNING_TYPE
                                          : EVENTLOG_INFORMATION_TYPE;
        const std::wstring line = Wide(text);
        const wchar_t* strings[] = {line.c_str()};
        ReportEventW(m_source, type, 0, kEventLine, nullptr, 1, 0, strings, nullptr);
    }

private:
    static DWORD WINAPI OnControl(DWORD control, DWORD, void*, void* context) {
        auto& hosted = *static_cast<HostedService*>(context);
        switch (control) {
            case SERVICE_CONTROL_STOP:
            case SERVICE_CONTROL_SHUTDOWN: {
                const std::lock_guard lock(hosted.m_mutex);
                hosted.m_stopping = true;
                // Reported before the event wakes the body. The other way round, a body that ends
                // quickly could have its stopped state followed by a pending one.
                hosted.ReportLocked(SERVICE_STOP_PENDING, 0, kStopWaitHint);
                SetEvent(StopRequest());
                return NO_ERROR;
            }
            case SERVICE_CONTROL_PARAMCHANGE:
                // Only wakes the loop: the manager gets its answer before the settings are read,
                // so success here does not say that they were good.
                SetEvent(ReloadRequest());
                return NO_ERROR;
            case SERVICE_CONTROL_INTERROGATE:
                // The manager already holds the last state reported, so there is nothing to add.
                return NO_ERROR;
            default:
                return ERROR_CALL_NOT_IMPLEMENTED;
        }
    }

    void Report(DWORD state, int exitCode, DWORD waitHint) {
        const std::lock_guard lock(m_mutex);
        ReportLocked(state, exitCode, waitHint);
    }

    // The caller must hold m_mutex, which guards m_check and keeps the two threads' reports in
    // order.
    void ReportLocked(DWORD state, int exitCode, DWORD waitHint) {
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        // Controls only while it runs: a stop before the loop waits would not be seen
        // by a start that then fails.
        status.dwControlsAccepted =
            state == SERVICE_RUNNING
                ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PARAMCHANGE
                : 0;
        // An exit code of 3 is sent as a service-specific error with the value 3; 0 leaves both
        // fields zero, which the manager takes as a normal end. The restart on an error exit that
        // SetRestartOnFailure turns on depends on this.
        if (exitCode != 0) {
            status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
            status.dwServiceSpecificExitCode = static_cast<DWORD>(exitCode);
        }
        // Pending states need a rising number to show progress, the others 0: start pending,
        // running, stop pending and stopped send 1, 0, 2 and 0.
        status.dwCheckPoint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : ++m_check;
        status.dwWaitHint = waitHint;
        SetServiceStatus(m_handle, &status);
    }

    std::wstring m_name;
    const std::function<int(ServiceSession&)>* m_body = nullptr;
    SERVICE_STATUS_HANDLE m_handle = nullptr;
    HANDLE m_source = nullptr;
    std::mutex m_mutex;  // the handler's thread and the service's both report
    bool m_stopping = false;
    DWORD m_check = 0;
    int m_exitCode = 1;
};

// The system gives ServiceMain no pointer of ours, so the service is reached through this one
// object; OnControl gets it as its context.
HostedService g_hosted;

void WINAPI ServiceMain(DWORD, LPWSTR*) {
    g_hosted.Main();
}

// Deletes the service and its event source; whatever of them is there.
void DeleteInstalled(SC_HANDLE service, const std::wstring& name) {
    // Neither result is looked at, as the callers have already kept the error that made them undo
    // the installation.
    DeleteService(service);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, EventSourceKey(name).c_str());
}

// Registers name as an event source whose messages are in the program's own table.
std::optional<std::string> RegisterLogSource(const std::wstring& name,
                                             const std::wstring& program) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, EventSourceKey(name).c_str(), 0, nullptr,
                                     0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return SystemMessage(static_cast<unsigned long>(status));
    }
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    // The size is in bytes and counts the closing null: a path of 20 characters takes 42.
    status = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE*>(program.c_str()),
                            static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&types), sizeof types);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return SystemMessage(static_cast<unsigned long>(status));
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> RunAsService(const std::string& name,
                                const std::function<int(ServiceSession&)>& body,
                                std::string& error) {
    // The table needs a writable name, and the string has to outlive the dispatcher call, which
    // uses its buffer.
    std::wstring wideName = Wide(name);
    g_hosted.Start(wideName, body);
    const SERVICE_TABLE_ENTRYW table[] = {{wideName.data(), ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped. It fails at once when the service manager did not
    // start the process, so no value means that the body never ran, while a value is the exit
    // code.
    if (!StartServiceCtrlDispatcherW(table)) {
        error = LastError();
        return std::nullopt;
    }
    return g_hosted.ExitCode();
}

std::optional<std::string> InstallService(const ServiceDefinition& definition) {
    const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) {
        return LastError();
    }
    const std::wstring name = Wide(definition.name);
    // No account is named, so the service runs as LocalSystem. The rights asked for cover the
    // later steps: changing the configuration for the description, and DELETE to undo the
    // installation if one of them fails.
    const ScHandle service(
        CreateServiceW(manager.Get(), name.c_str(), Wide(definition.displayName).c_str(),
                       SERVICE_CHANGE_CONFIG | SERVICE_START | DELETE, SERVICE_WIN32_OWN_PROCESS,
                       SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                       Wide(CommandLineText(definition.commandLine)).c_str(), nullptr, nullptr,
                       nullptr, nullptr, nullptr));
    if (!service) {
        return LastError();
    }
    std::wstring description = Wide(definition.description);
    SERVICE_DESCRIPTIONW text{description.data()};
    if (!ChangeServiceConfig2W(service.Get(), SERVICE_CONFIG_DESCRIPTION, &text)) {
        // Taken before the clean-up, whose own calls would replace the last error.
        const std::string reason = LastError();
        DeleteInstalled(service.Get(), name);
        return reason;
    }
    // The first word of the command line is taken as the program file that holds the messages, so
    // commandLine must not be empty.
    if (const std::optional<std::string> reason =
            RegisterLogSource(name, Wide(definition.commandLine.front()))) {
        DeleteInstalled(service.Get(), name);
        return reason;
    }
    return std::nullopt;
}

std::optional<std::string> RemoveService(const std::string& name, int stopWait) {
    const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        return LastError();
    }
    const std::wstring wideName = Wide(name);
    const ScHandle service(OpenServiceW(manager.Get(), wideName.c_str(),
                                        SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) {
        return LastError();
    }
    SERVICE_STATUS status{};
    if (QueryServiceStatus(service.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
        // stopWait is in seconds, and the state is asked for every 200 ms. When the time is up the
        // removal goes on all the same: Windows then marks the service and deletes it once it has
        // stopped and its handles are closed.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(stopWait);
        while (QueryServiceStatus(service.Get(), &status) &&
               status.dwCurrentState != SERVICE_STOPPED &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(200ms);
        }
    }
    if (!DeleteService(service.Get())) {
        return LastError();
    }
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, EventSourceKey(wideName).c_str());
    return std::nullopt;
}

std::optional<std::string> ReloadService(const std::string& name) {
    const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        return LastError();
    }
    const ScHandle service(OpenServiceW(manager.Get(), Wide(name).c_str(), SERVICE_PAUSE_CONTINUE));
    SERVICE_STATUS status{};
    // Also fails for a service that is not in its running state, since ReportLocked accepts this
    // control only then. The short circuit keeps a failed opening's error for the message.
    if (!service || !ControlService(service.Get(), SERVICE_CONTROL_PARAMCHANGE, &status)) {
        return LastError();
    }
    return std::nullopt;
}

std::optional<std::string> SetRestartOnFailure(const std::string& name) {
    const ScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        return LastError();
    }
    // A restart action needs the right to start the service.
    const ScHandle service(
        OpenServiceW(manager.Get(), Wide(name).c_str(), SERVICE_CHANGE_CONFIG | SERVICE_START));
    if (!service) {
        return LastError();
    }
    // Delays in milliseconds: 10 seconds after the first failure, a minute after the second, ten
    // minutes after the third and those that follow.
    SC_ACTION actions[] = {{SC_ACTION_RESTART, 10 * 1000},
                           {SC_ACTION_RESTART, 60 * 1000},
                           {SC_ACTION_RESTART, 600 * 1000}};
    SERVICE_FAILURE_ACTIONSW failure{};
    // In seconds, unlike the delays: after a day without a failure the count starts again at the
    // first action.
    failure.dwResetPeriod = 24 * 60 * 60;
    failure.cActions = static_cast<DWORD>(std::size(actions));
    failure.lpsaActions = actions;
    if (!ChangeServiceConfig2W(service.Get(), SERVICE_CONFIG_FAILURE_ACTIONS, &failure)) {
        return "SERVICE_CONFIG_FAILURE_ACTIONS: " + LastError();
    }
    // Also when it stops with an error of its own, not only when it crashes.
    SERVICE_FAILURE_ACTIONS_FLAG onErrorExit{};
    onErrorExit.fFailureActionsOnNonCrashFailures = TRUE;
    if (!ChangeServiceConfig2W(service.Get(), SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onErrorExit)) {
        return "SERVICE_CONFIG_FAILURE_ACTIONS_FLAG: " + LastError();
    }
    return std::nullopt;
}
