#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The system's service manager, for a program that runs as one of its services. On
// Windows it is the Service Control Manager: the program installs and removes its
// service there, the manager starts it and sends it its controls, and the service's
// lines go to the Windows event log. On Linux it is systemd, which starts the program
// as it is from the package's units and reads its lines from standard output: there
// is nothing to install, and a hosted service is the program as it runs.

// What a running service tells the manager, and its log.
class ServiceSession {
public:
    virtual ~ServiceSession() = default;
    // The service has started: the manager shows it running and may now stop it.
    virtual void Running() = 0;
    // True when the service's lines go to the system's log of services (Log), false
    // when to standard output, which the manager reads itself.
    virtual bool HasLog() const = 0;
    // One line for the system's log, with its syslog priority (3 error, 4 warning,
    // 5 notice, 6 info): in the event log an error, a warning or information.
    virtual void Log(int priority, const std::string& text) = 0;
};

// Runs body as the service `name` that the manager started and returns its exit
// code, which the manager is told as the service stops (a non-zero one counts as a
// failure, which the recovery actions answer). While body runs, the manager's stop
// and the system's shutdown end the program's WakeSources as Ctrl+C does, and its
// parameter change asks them for a reload as SIGHUP does. Nothing, with the reason
// in error, when the manager did not start this process.
std::optional<int> RunAsService(const std::string& name,
                                const std::function<int(ServiceSession&)>& body,
                                std::string& error);

// A service as the program installs it.
struct ServiceDefinition {
    std::string name;         // the service's key name, also its event source
    std::string displayName;  // as the manager's list shows it
    std::string description;
    // The program and its arguments; the manager starts the first with the others.
    std::vector<std::string> commandLine;
};

// The command line of words as the system's programs read it back into words: on
// Windows quoted where a word holds a blank or a quote, as CommandLineToArgvW undoes.
std::string CommandLineText(const std::vector<std::string>& words);

// Installs the service to start with the system, as the machine's own account, its
// event source registered for its lines. The reason when it could not be installed
// (then nothing of it is left), also where the system installs services from their
// units (Linux).
std::optional<std::string> InstallService(const ServiceDefinition& service);

// Has the manager start the installed service again after it failed (a crash or a
// stop with an exit code other than 0): 10 seconds after the first failure, a minute
// after the second, ten minutes after each later one; a day without a failure counts
// from the first again. The reason when the manager refused.
std::optional<std::string> SetRestartOnFailure(const std::string& name);

// Stops the service when it runs (waiting up to `stopWait` seconds for it), removes
// it and its event source. The reason when it could not.
std::optional<std::string> RemoveService(const std::string& name, int stopWait = 30);

// Asks the running service to read its settings again (the manager's parameter
// change). The reason when it could not.
std::optional<std::string> ReloadService(const std::string& name);
