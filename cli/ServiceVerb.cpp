#include <ostream>

#include "base/FileIo.h"
#include "base/ModuleDir.h"
#include "base/ServiceHost.h"
#include "cardlist/StartupSettings.h"
#include "cli/CliContext.h"
#include "cli/Verbs.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// The settings a service's new settings file starts with: a broadcast every ten
// minutes, as the Linux package's.
constexpr StartupSettings kServiceStartSettings{
    .bStart = 1, .nSel = 1, .Timer = 10, .CorrectMode = 0};

int ServiceFailure(CliContext& context, const std::string& message) {
    context.err << "lumochron-cli: " << message << "\n";
    return kExitFailure;
}

}  // namespace

int RunServiceInstall(CliContext& context, const ServiceOptions& options) {
    // The service reads the file named here, else the machine's own: the manager
    // starts it in no user's profile and no folder of its choosing.
    const std::string settings =
        AbsolutePath(context.settingsNamed ? context.settingsPath : SystemSettingsPath());
    std::vector<std::string> commandLine = {ExecutablePath(), "--config",  settings, "run",
                                            "--service",      options.name};
    if (options.run.noAlign) {
        commandLine.emplace_back("--no-align");
    }
    if (options.run.requireSync) {
        commandLine.emplace_back("--require-sync");
    }
    if (!options.run.metricsFile.empty()) {
        commandLine.insert(commandLine.end(),
                           {"--metrics-file", AbsolutePath(options.run.metricsFile)});
    }
    const ServiceDefinition service{.name = options.name,
                                    .displayName = options.name,
                                    .description = LoadResString(kMsgServiceDescription),
                                    .commandLine = commandLine};
    if (const std::optional<std::string> reason = InstallService(service)) {
        return ServiceFailure(context, FormatText(kFmtServiceNotInstalled, options.name, *reason));
    }
    // A service without its settings file would fail at every start.
    if (!PathExists(settings)) {
        if (const FileOutcome written = SaveStartupSettings(
                settings, kServiceStartSettings, std::to_string(kServiceStartSettings.Timer));
            !written) {
            RemoveService(options.name);
            return ServiceFailure(
                context, FormatText(kFmtServiceNotInstalled, options.name, written.Message()));
        }
        context.out << FormatText(kFmtSettingsCreated, settings) << "\n";
    }
    // Installed all the same: it runs, only a failure leaves it stopped.
    if (const std::optional<std::string> reason = SetRestartOnFailure(options.name)) {
        context.err << "lumochron-cli: "
                    << FormatText(kFmtServiceNotRestarted, options.name, *reason) << "\n";
    }
    context.out << FormatText(kFmtServiceInstalled, options.name, settings) << "\n";
    return kExitOk;
}

int RunServiceRemove(CliContext& context, const ServiceOptions& options) {
    if (const std::optional<std::string> reason = RemoveService(options.name)) {
        return ServiceFailure(context, FormatText(kFmtServiceNotRemoved, options.name, *reason));
    }
    context.out << FormatText(kFmtServiceRemoved, options.name) << "\n";
    return kExitOk;
}

int RunServiceReload(CliContext& context, const ServiceOptions& options) {
    if (const std::optional<std::string> reason = ReloadService(options.name)) {
        return ServiceFailure(context, FormatText(kFmtServiceNotReloaded, options.name, *reason));
    }
    context.out << FormatText(kFmtServiceReloadAsked, options.name) << "\n";
    return kExitOk;
}
