/*
 * Reads the global options, then hands the rest of the command line to the verb it names. Options
 * set shared state (the language, the local address, the settings path in the context) before the
 * verb runs, so they must stand in front of it; words after the verb belong to the verb. The
 * verb's return value becomes the exit code, and a command line that fits nothing ends as a usage
 * error.
 */
#include <arpa/inet.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cardlist/ModuleDir.h"
#include "cli/CliContext.h"
#include "link/LocalIp.h"
#include "res/StringTable.h"

namespace {

constexpr const char* kHelp = R"(usage: lumochron-cli [global options] VERB [arguments]

Keeps the clocks of LED display control cards on the LAN in step with this PC.

global options:
  --local-ip ADDR   send broadcasts from this address of the PC (default: the first
                    IPv4 address of an interface that is up and can broadcast)
  --lang en|zh      language of the messages (default: from the locale)
  --config FILE     the settings file (default: Set.ini beside the program, or
                    ~/.config/lumochron/Set.ini when that directory is not writable)
  --help            this text

verbs:
  find [--json]     broadcast the query and list every card that answers
                    (exit 3 when none answers)
  handshake IP      check the link to the card at IP (exit 4 when it fails)
  set-net IP --type CODE [--new-ip A] [--mask M] [--gateway G]
                    give the card found at IP new network parameters; CODE is the
                    type code it reported (decimal or 0x hex); the defaults are
                    IP itself, 255.255.255.0 and IP's first three parts with .1
  correct broadcast send the PC's time once to every card by broadcast
  correct ip        correct every card of the card list once, one result a line
                    (exit 5 when any card failed)
  cards list        show the card list
  cards add IP [--model NAME|FAMILY] [--port N]
                    add a card (model LM2100 by default, port 5005 by default)
  cards remove INDEX
                    remove the card of that index
  cards modify INDEX [--ip A] [--model NAME|FAMILY] [--port N]
                    change a card
  run               correct at the interval of the settings file until
                    interrupted (SIGINT or SIGTERM)

exit codes: 0 done, 1 failed, 2 usage error, 3 no card found,
            4 no connection to the card, 5 some cards failed
)";

// A new verb needs only a row in the table below, though the help text above is written by hand
// and has to be kept in step.
struct Verb {
    const char* name;
    int (*run)(CliContext&, VerbArgs);
};

constexpr Verb kVerbs[] = {
    {"find", RunFind},       {"handshake", RunHandshake}, {"set-net", RunSetNet},
    {"correct", RunCorrect}, {"cards", RunCards},         {"run", RunService},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    CliContext context{DefaultSettingsPath(), std::cout, std::cerr};
    // Set before the options are read, so that --lang can override the language of the
    // environment.
    SetLanguage(LanguageFromEnvironment());

    std::size_t at = 0;
    // Stops at the first word that does not start with two dashes, which is taken as the verb.
    for (; at < words.size() && words[at].rfind("--", 0) == 0; ++at) {
        const std::string& option = words[at];
        if (option == "--help") {
            std::cout << kHelp;
            return kExitOk;
        }
        if (option != "--local-ip" && option != "--lang" && option != "--config") {
            return UsageError(context, "unknown option " + option);
        }
        if (at + 1 >= words.size()) {
            return UsageError(context, option + " needs a value");
        }
        // Steps onto the value, and the loop's own step then passes it: for "--lang en find", at
        // goes from 0 to 1 here, then to 2, the verb. The reference option still names the word at
        // 0.
        const std::string& value = words[++at];
        if (option == "--local-ip") {
            in_addr address{};
            // Only a result of 1 means a full dotted address; "10.78.0" is refused. The parsed
            // s_addr is already in network byte order.
            if (inet_pton(AF_INET, value.c_str(), &address) != 1) {
                return UsageError(context, "--local-ip takes an IPv4 address");
            }
            SetLocalIpOverride(address.s_addr);
        } else if (option == "--lang") {
            if (value != "en" && value != "zh") {
                return UsageError(context, "--lang takes en or zh");
            }
            SetLanguage(value == "zh" ? Language::Chinese : Language::English);
        } else {
            context.settingsPath = value;
        }
    }
    if (at >= words.size()) {
        return UsageError(context, "no verb given (see --help)");
    }
    for (const Verb& verb : kVerbs) {
        if (words[at] == verb.name) {
            // The verb gets the words after its own name, possibly none.
            return verb.run(context, VerbArgs({words.begin() + at + 1, words.end()}));
        }
    }
    return UsageError(context, "unknown verb " + words[at] + " (see --help)");
}
