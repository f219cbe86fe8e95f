#include "cli/CommandLine.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>
#include <ostream>

#include "cardlist/ModuleDir.h"
#include "cli/CliContext.h"
#include "link/LocalIp.h"
#include "res/StringTable.h"

namespace {

constexpr const char* kFooter =
    R"(The settings file is ~/.config/lumochron/Set.ini, or Set.ini beside a program
run from its build or unpacked folder. Every verb has --help.

exit codes: 0 done, 1 failed, 2 usage error, 3 no card found,
            4 no connection to the card, 5 some cards failed,
            6 no such serial device, 7 serial device in use by another program,
            8 no permission to open the serial device;
            status: 0 run is running, 1 it is not)";

std::string Ipv4Problem(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? "" : text + " is not an IPv4 address";
}

}  // namespace

const CLI::Validator kIpv4Address(Ipv4Problem, "");

int UsageError(CliContext& context, const std::string& message) {
    context.err << "lumochron-cli: " << message << "\n";
    return kExitUsage;
}

int RunCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    CliContext context{DefaultSettingsPath(), out, err};
    SetLanguage(LanguageFromEnvironment());

    CLI::App app("Keeps the clocks of LED display control cards on the LAN in step with this PC.",
                 "lumochron-cli");
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", "lumochron-cli " LUMO_VERSION);
    app.add_option_function<std::string>(
           "--local-ip",
           [](const std::string& text) {
               in_addr address{};
               inet_pton(AF_INET, text.c_str(), &address);
               SetLocalIpOverride(address.s_addr);
           },
           "send broadcasts from this address of the PC only (default: from the\n"
           "first IPv4 address of every interface that is up and can broadcast)")
        ->type_name("ADDR")
        ->check(kIpv4Address);
    app.add_option_function<std::string>(
           "--lang",
           [](const std::string& language) {
               SetLanguage(language == "zh" ? Language::Chinese : Language::English);
           },
           "language of the messages (default: from the locale)")
        ->type_name("en|zh")
        ->check(CLI::IsMember({"en", "zh"}).description(""));
    app.add_option("--config", context.settingsPath, "the settings file")->type_name("FILE");

    AddLinkVerbs(app, context);
    AddCorrectVerbs(app, context);
    AddCardsVerb(app, context);
    AddStatusVerb(app, context);
    app.footer(kFooter);  // the verbs' help leaves it out

    try {
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {  // --help, --version
            app.exit(error, out, err);
            return kExitOk;
        }
        return UsageError(context, error.what());
    }
    if (app.get_subcommands().empty()) {
        return UsageError(context, "no verb given (see --help)");
    }
    return context.exitCode;
}
