/*
 * Runs the service's body in the calling process, with a session that drops state reports and log
 * lines, and hands back the body's own result. Requests to install, remove, reload or set restarts
 * change nothing and answer with one fixed message.
 */
#include "base/ServiceHost.h"

#include "res/StringIds.h"

namespace {

// systemd reads the service's lines from its standard output, which the program
// writes as it always does.
class StandardOutputSession final : public ServiceSession {
public:
    void Running() override {}
    bool HasLog() const override { return false; }
    void Log(int, const std::string&) override {}
};

}  // namespace

// The result always holds a value, and the error string stays untouched.
std::optional<int> RunAsService(const std::string&, const std::function<int(ServiceSession&)>& body,
                                std::string&) {
    StandardOutputSession session;
    return body(session);
}

std::optional<std::string> InstallService(const ServiceDefinition&) {
    return LoadResString(kMsgServiceFromUnits);
}

std::optional<std::string> SetRestartOnFailure(const std::string&) {
    return LoadResString(kMsgServiceFromUnits);
}

std::optional<std::string> RemoveService(const std::string&, int) {
    return LoadResString(kMsgServiceFromUnits);
}

std::optional<std::string> ReloadService(const std::string&) {
    return LoadResString(kMsgServiceFromUnits);
}
