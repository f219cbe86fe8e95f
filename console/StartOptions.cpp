/*
 * Answers the command line before the desktop program starts. CLI11 does the parsing and reports
 * help, version and bad arguments by throwing; each exception becomes a text on out or err and an
 * exit code. A parse that throws nothing gives an empty result, and the start goes on.
 */
#include "console/StartOptions.h"

#include <CLI/CLI.hpp>
#include <string>

#include "res/DesktopEntry.h"

namespace {

constexpr const char* kDescription =
    "Keeps the clocks of LED display control cards on the LAN in step with this PC:\n"
    "the desktop program, with a main window and a notification-area icon.";

// The text is joined from two raw strings so that the name of the autostart entry comes from
// kDesktopId.
std::string Footer() {
    return R"(
The program takes no other arguments.

Files:
  Set.ini           the card list and the main window's settings: beside the
                    program when that directory is writable, else
                    ~/.config/lumochron/Set.ini; the environment variable
                    LUMOCHRON_CONFIG names another file
  Language.ini      the language chosen in the window's context menu, beside Set.ini
  ~/.config/autostart/)" +
           std::string(kDesktopId) + R"(.desktop
                    the autostart entry, there while "Auto start" is ticked

See also lumochron-cli(1), the same work without a window.)";
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
    CLI::App app(kDescription, "lumochron");
    app.set_version_flag("--version", "lumochron " LUMO_VERSION);
    app.footer(Footer());
    // CallForHelp and CallForVersion derive from ParseError, so their handlers have to stand
    // before it; behind it, --help would end as an error with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& error) {
        err << "lumochron: " << error.what()
            << "\nlumochron takes no arguments; see lumochron --help\n";
        return 2;
    }
    return std::nullopt;
}
