/*
 * Declares the command line of lumochron-cli with CLI11 and turns one run's words into a verb's
 * call and an exit code. RunCommandLine fills a CliContext from the defaults and the environment,
 * then has the Add functions hang the verbs, their options and their callbacks on one CLI::App.
 * Parsing checks and rewrites option values through the validators, stores them in shared option
 * structs and runs the chosen verb's callback, which leaves its result in context.exitCode. The
 * verbs must be declared before AddVerbSections, which looks them up by name for their help. Parse
 * errors end as kExitUsage.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/Ipv4Text.h"
#include "base/ModuleDir.h"
#include "base/ProgramConsole.h"
#include "cli/CliContext.h"
#include "cli/Verbs.h"
#include "discovery/RangeSearch.h"
#include "link/CardModel.h"
#include "link/LocalIp.h"
#include "link/PortCom.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

constexpr const char* kFooter =
    R"(The settings file is ~/.config/lumochron/Set.ini, or Set.ini beside a program
run from its build or unpacked folder; LUMOCHRON_CONFIG or --config names another.
Every verb has --help.

exit codes: 0 done, 1 failed, 2 usage error, 3 no card found,
            4 no connection to the card, 5 some cards failed,
            6 no such serial device, 7 serial device in use by another program,
            8 no permission to open the serial device,
            9 run: another run of this user is running;
            status: 0 run is running, 1 it is not)";

// What ends a verb's help: the files and variables it reads or writes and its exit
// codes, under the headings of which help2man makes the man page's FILES,
// ENVIRONMENT and EXIT STATUS.
constexpr const char* kSettingsFile =
    "  ~/.config/lumochron/Set.ini\n"
    "                              the settings file, with its card list and [INIT]\n"
    "                              section ($XDG_CONFIG_HOME/lumochron/Set.ini)\n";
// The order told here is the one RunCommandLine keeps: it starts from the default path, lets
// LUMOCHRON_CONFIG replace it, and only then parses, so that --config has the last word.
constexpr const char* kSettingsVariables =
    "  LUMOCHRON_CONFIG            the settings file, unless --config names one\n"
    "  XDG_CONFIG_HOME             where the settings file is, when neither does\n";
constexpr const char* kLanguageVariables =
    "  LC_ALL, LC_MESSAGES, LANG   Chinese texts for a zh locale, else English\n"
    "                              (--lang chooses)\n";
constexpr const char* kUsageExit = "  2                           a usage error\n";

// One verb's help sections. The path runs from the app downwards, so {"correct", "ip"} means the
// subcommand ip of the subcommand correct. The files may be left out; the environment and the
// exits are printed under their headings in any case.
struct VerbSections {
    std::vector<std::string> path;  // the verb's words
    std::string files;
    std::string environment;
    std::string exits;
};

// Sets the footer of the verbs that do work, found again by name. It needs the verbs declared
// already: get_subcommand throws for a word it does not know, and the call in RunCommandLine
// stands outside the try block, so a verb renamed only in its Add function would stop the program
// at every start.
void AddVerbSections(CLI::App& app) {
    const std::string settings = std::string(kSettingsVariables) + kLanguageVariables;
    const std::string cardsExits =
        std::string(
            "  0                           done\n"
            "  1                           Set.ini failed to load, or the change was\n"
            "                              refused\n") +
        kUsageExit;
    // A new verb needs an entry here, or its help ends without these sections. The actions of
    // cards are not in the table, as they share one text, set in the last loop. The first literal
    // of a sum is wrapped in std::string because two character pointers cannot be added.
    const VerbSections sections[] = {
        {{"find"},
         kSettingsFile,
         settings,
         std::string("  0                           cards answered\n"
                     "  1                           the search could not be made: no adapter can\n"
                     "                              broadcast, or UDP port 5005 is in use\n") +
             kUsageExit + "  3                           no card answered\n"},
        {{"handshake"},
         "",
         kLanguageVariables,
         std::string("  0                           the card answered\n") + kUsageExit +
             "  4                           no link to the card\n"
             "  6, 7, 8                     the serial device is missing, in use, or not\n"
             "                              allowed\n"},
        {{"set-net"},
         "",
         kLanguageVariables,
         std::string("  0                           the card took its new settings\n"
                     "  1                           the card refused them\n") +
             kUsageExit + "  4                           no link to the card\n"},
        {{"correct", "broadcast"},
         "",
         kLanguageVariables,
         std::string("  0                           the broadcast left\n"
                     "  1                           it could not be sent\n") +
             kUsageExit},
        {{"correct", "ip"},
         kSettingsFile,
         settings,
         std::string("  0                           every card took the time\n"
                     "  1                           the settings file cannot be read\n") +
             kUsageExit + "  5                           some cards failed\n"},
        {{"correct", "serial"},
         "",
         kLanguageVariables,
         std::string("  0                           every card took the time\n") + kUsageExit +
             "  5                           some cards failed\n"
             "  6, 7, 8                     the device is missing, in use, or not allowed\n"},
        {{"run"},
         std::string(kSettingsFile) +
             "  $XDG_RUNTIME_DIR/lumochron/run.json\n"
             "                              what status reads; /run/lumochron/run.json\n"
             "                              without a runtime directory (the system unit)\n"
             "  $STATE_DIRECTORY/cards.json\n"
             "                              each card's last success, last attempt and\n"
             "                              outcomes, kept across restarts (the system unit)\n"
             "  --metrics-file PATH         the figures for Prometheus\n",
         settings +
             "  XDG_RUNTIME_DIR             where the state file goes\n"
             "  STATE_DIRECTORY             set by systemd: where the cards' history is kept\n"
             "  JOURNAL_STREAM              set by systemd: each line then carries its\n"
             "                              priority for the journal, and no timestamp\n",
         std::string("  0                           stopped by SIGINT or SIGTERM\n"
                     "  1                           the interval is under 10 seconds, or the\n"
                     "                              settings file cannot be read\n") +
             kUsageExit + "  9                           another run of this user is running\n"},
        {{"status"},
         "  /run/lumochron/run.json     the system service's state\n"
         "  $XDG_RUNTIME_DIR/lumochron/run.json\n"
         "                              the state of this user's run\n",
         std::string("  XDG_RUNTIME_DIR             where this user's run keeps its state\n"
                     "                              (/run/user/UID without it)\n") +
             kLanguageVariables,
         std::string("  0                           run is running\n"
                     "  1                           it is not, or its state file cannot be read\n"
                     "                              or is damaged\n") +
             kUsageExit},
        {{"service", "install"},
         "  %ProgramData%\\Lumochron\\Set.ini\n"
         "                              the service's settings file, unless --config\n"
         "                              names one\n",
         kLanguageVariables,
         std::string("  0                           the service is installed\n"
                     "  1                           it could not be (no administrator, a\n"
                     "                              service of that name; on Linux always)\n") +
             kUsageExit},
        {{"service", "remove"},
         "",
         kLanguageVariables,
         std::string("  0                           the service is removed\n"
                     "  1                           it could not be (no such service, no\n"
                     "                              administrator)\n") +
             kUsageExit},
        {{"service", "reload"},
         "",
         kLanguageVariables,
         std::string("  0                           the service was asked\n"
                     "  1                           it could not be (not running)\n") +
             kUsageExit},
    };
    for (const VerbSections& verb : sections) {
        // Walks down from the app one word at a time: {"correct", "ip"} goes from app to correct
        // and then to ip, whose footer is set. The groups passed on the way keep theirs.
        CLI::App* command = &app;
        for (const std::string& word : verb.path) {
            command = command->get_subcommand(word);
        }
        std::string footer;
        // A verb without files gets no Files heading at all, rather than a heading with nothing
        // under it.
        if (!verb.files.empty()) {
            footer += "Files:\n" + verb.files + "\n";
        }
        footer += "Environment:\n" + verb.environment + "\nExit status:\n" + verb.exits;
        command->footer(footer);
    }
    // These names must match the subcommands AddCardsVerb declares, for the same reason as the
    // paths in the table.
    for (const char* action : {"list", "add", "remove", "modify", "import", "export"}) {
        app.get_subcommand("cards")->get_subcommand(action)->footer(
            std::string("Files:\n") + kSettingsFile + "\nEnvironment:\n" + settings +
            "\nExit status:\n" + cardsExits);
    }
}

// Follows CLI11's convention for validators: the returned text is the error message, and an empty
// one accepts the value. The value itself is left as typed.
std::string Ipv4Problem(const std::string& text) {
    return ParseIpv4(text) ? "" : text + " is not an IPv4 address";
}

// Accepts a dotted IPv4 address as inet_pton reads it.
const CLI::Validator kIpv4Address(Ipv4Problem, "");

// A type code as find reports it: decimal, or hexadecimal after 0x.
std::string TypeCodeProblem(std::string& text) {
    // This view points into text, and so do end and stop below. They are valid only until text is
    // assigned its decimal form, which therefore comes last.
    std::string_view digits = text;
    int base = 10;
    // from_chars does not take a 0x prefix even in base 16, so it is cut off here. A bare "0x" is
    // too short for this branch: it is read as decimal, stops at the x and is refused.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned code = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, code, base);
    // Comparing stop with end refuses trailing characters, as in "12ab", where reading stops after
    // 12. A minus sign fails in from_chars because code is unsigned, a number too large for it
    // sets error, and 70000 fits but is above 0xFFFF.
    if (digits.empty() || error != std::errc() || stop != end || code > 0xFFFF) {
        return "takes a type code from 0 to 0xFFFF";
    }
    // The option gets plain decimal whichever form was typed: "0x1F4" becomes "500". A leading
    // zero does not mean octal, so "010" becomes "10". The change reaches the option only because
    // set-net attaches this with transform; check would throw it away.
    text = std::to_string(code);
    return "";
}

// A DEVICE|COMn argument becomes the device path: COM1..COM1024 as the serial port
// numbers them (CPortCom::DeviceForNumber), any other text stays as it is.
constexpr int kMaxComNumber = 1024;

// Tells three cases apart: a COM number in range is replaced by its device path, one out of range
// is refused with a message, and other text is accepted unchanged as a path. So "com3" becomes
// DeviceForNumber(3), "COM0", "COM1025" and "COM-2" are refused, and "COMx" is kept.
std::string SerialDeviceProblem(std::string& text) {
    const auto upper = [&text](std::size_t at) {
        // toupper is undefined for a negative char other than EOF, which a byte of a UTF-8 path
        // can be, hence the cast.
        return std::toupper(static_cast<unsigned char>(text[at]));
    };
    // The length is tested first, so that the indexes up to 3, used here and below, exist. A bare
    // "COM" has no number and passes as a path.
    if (text.size() <= 3 || upper(0) != 'C' || upper(1) != 'O' || upper(2) != 'M') {
        return "";
    }
    // COM, a minus sign or none, and digits: a COM number, however large.
    const std::string_view digits = std::string_view(text).substr(text[3] == '-' ? 4 : 3);
    // Refusing comes only after this test, so a name with anything but digits behind COM is still
    // taken for a path; "COM-" too, as nothing follows its sign.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return "";  // a device path that happens to begin with COM
    }
    int number = 0;
    const std::from_chars_result read =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The sign was skipped above only to recognise "COM-2" as a number; it is refused here. A
    // number too large for int, such as COM99999999999, is caught by read.ec and gets the same
    // range message instead of being taken for a path.
    if (text[3] == '-' || read.ec != std::errc() || number < 1 || number > kMaxComNumber) {
        return FormatText(kFmtComNumberRange, text);
    }
    // digits points into text and must not be used after this assignment.
    text = CPortCom::DeviceForNumber(number);
    return "";
}

const CLI::Validator kSerialDevice(SerialDeviceProblem, "");

// A --model value as the family code it names.
std::string ModelProblem(std::string& text) {
    // ModelFamily reads both the names and the codes. Storing the code as text lets CLI11 convert
    // it into the family option, so the verbs see a number however the model was given.
    const std::optional<int> family = ModelFamily(text);
    if (!family) {
        return FormatText(kFmtUnknownModel, text);
    }
    text = std::to_string(*family);
    return "";
}

// find, handshake, set-net
void AddLinkVerbs(CLI::App& app, CliContext& context) {
    // The callbacks declared in this function run later, inside app.parse, when its local
    // variables are gone. That is why the option structs are held by shared pointers that the
    // callbacks copy, while context is taken by reference and has to outlive the app.
    CLI::App* find =
        app.add_subcommand("find",
                           "list every card that answers the broadcast query, sent from every\n"
                           "adapter (exit 3: none; 1: no adapter can broadcast, or UDP port 5005\n"
                           "is in use); the search ends 500 ms after the last answer,\n"
                           "and at the latest after 10 s or 65536 answers, when it lists what it\n"
                           "found and says which limit ended it");
    // CLI11 keeps references to the fields bound below and writes them while parsing. The
    // callback's copy of the pointer keeps the struct alive until then.
    auto findOptions = std::make_shared<FindOptions>();
    find->add_flag("--json", findOptions->json,
                   "print the cards as JSON: index, ip, mac, port, type (the code\n"
                   "set-net --type takes), description, cardAddress, baud");
    find->add_flag("--add", findOptions->add,
                   "put every found card whose address is not on the card list on it\n"
                   "(model of its family, port 5005) and print what was added");
    // expected(1) gives each --range a single value, so it does not swallow the words after it,
    // and TakeAll collects the repeats: "--range A --range B" yields two ranges. Without TakeAll
    // the second --range would be an error.
    find->add_option("--range", findOptions->ranges,
                     "also send the query to each address of the range, A.B.C.D/N or\n"
                     "FIRST-LAST (repeatable; with those of Set.ini's [Find] Ranges,\n"
                     "at most 65536 addresses; the PC's own network and broadcast\n"
                     "addresses are left out); a silent address is asked once more")
        ->type_name("RANGE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    find->add_option("--rate", findOptions->rate,
                     "queries a second of the range search (default 1000)")
        ->type_name("N")
        ->check(CLI::Range(1, kMaxSearchRate));
    find->add_flag("--no-broadcast", findOptions->noBroadcast,
                   "search the ranges only, without the broadcast");
    find->add_option("--serial", findOptions->serialDevice,
                     "search the serial line (an RS-485 bus) instead of the network: each\n"
                     "card address of --addresses, at 57600 and at 9600 baud, by the\n"
                     "handshake, then the query where a card answers")
        ->type_name("DEVICE|COMn");
    find->add_option("--addresses", findOptions->serialAddresses,
                     "the card addresses find --serial asks, FIRST-LAST (default 1-16)")
        ->type_name("FIRST-LAST");
    find->callback([&context, findOptions] { context.exitCode = RunFind(context, *findOptions); });

    CLI::App* handshake = app.add_subcommand(
        "handshake",
        "check the link to the card at IP, or on a serial line (exit 4: no link;\n"
        "6, 7, 8: the serial device is missing, in use, or not allowed)");
    auto ip = std::make_shared<std::string>();
    auto serial = std::make_shared<SerialHandshakeOptions>();
    // IP is not marked required, because --serial can stand in its place; the callback checks that
    // one of the two was given. The option's pointer is kept so that --serial can exclude it.
    CLI::Option* ipOption =
        handshake->add_option("IP", *ip, "the card's address")->check(kIpv4Address);
    // Giving both IP and --serial is a parse error through excludes. transform, unlike check,
    // keeps the rewritten value, so serial->device holds the device path and not the COM name that
    // was typed.
    CLI::Option* serialOption =
        handshake
            ->add_option("--serial", serial->device,
                         "the serial line instead: a device path or COM1..COM1024\n"
                         "(COM1 is " +
                             CPortCom::DeviceForNumber(1) + ")")
            ->type_name("DEVICE|COMn")
            ->transform(kSerialDevice)
            ->excludes(ipOption);
    // This option and the next two need --serial: used with an IP they are refused while parsing,
    // rather than ignored.
    handshake->add_option("--address", serial->address, "the card address (default 1)")
        ->type_name("N")
        ->needs(serialOption);
    handshake->add_option("--baud", serial->baud, "the line's rate (default 57600)")
        ->type_name("9600|57600")
        ->check(CLI::IsMember({9600, 57600}).description(""))
        ->needs(serialOption);
    handshake->add_flag("--fallback", serial->fallback, "try once more at the other rate")
        ->needs(serialOption);
    // Chooses the kind of link by whether --serial was given. With neither --serial nor IP this is
    // a usage error that the parser could not report itself. The raw pointer serialOption stays
    // valid because the app owns its options and runs this callback during its own parse.
    handshake->callback([&context, ip, serial, serialOption] {
        if (serialOption->count() > 0) {
            context.exitCode = RunSerialHandshake(context, *serial);
        } else if (ip->empty()) {
            context.exitCode = UsageError(context, "IP is required (or --serial DEVICE)");
        } else {
            context.exitCode = RunHandshake(context, *ip);
        }
    });

    CLI::App* setNet =
        app.add_subcommand("set-net",
                           "give the card at IP a new address, mask and gateway (exit 1: refused,\n"
                           "4: no link)");
    // Only IP and --type are checked by the parser. The defaults named in the help for the other
    // three are not filled in here, since two of them depend on IP; RunSetNet has to derive them.
    auto options = std::make_shared<SetNetOptions>();
    setNet->add_option("IP", options->ip, "the card's current address")
        ->required()
        ->check(kIpv4Address);
    setNet
        ->add_option("--type", options->typeCode,
                     "the type code the card reported (find --json), decimal or 0x hex")
        ->type_name("CODE")
        ->required()
        ->transform(CLI::Validator(TypeCodeProblem, ""));
    setNet->add_option("--new-ip", options->newIp, "the new address (default: IP itself)")
        ->type_name("A");
    setNet->add_option("--mask", options->mask, "the subnet mask (default: 255.255.255.0)")
        ->type_name("M");
    setNet
        ->add_option("--gateway", options->gateway,
                     "the gateway (default: IP's first three parts with .1)")
        ->type_name("G");
    setNet->callback([&context, options] { context.exitCode = RunSetNet(context, *options); });
}

// Binds the flag to a field of options, which CLI11 writes only when parsing. The caller must
// therefore keep the struct alive until then; the callers do so through the shared pointer their
// verb's callback holds.
void AddNoAlign(CLI::App& verb, CorrectOptions& options) {
    verb.add_flag("--no-align", options.noAlign,
                  "send at once instead of around the moment the PC's clock turns a second");
}

// The options of run that a service's run is given too.
void AddRunOptions(CLI::App& verb, CorrectOptions& options) {
    // Shared by run and by service install, so that an option added here is accepted by both and
    // lands in the same struct, CorrectOptions. What is meant for run alone, such as --service, is
    // added in AddCorrectVerbs.
    AddNoAlign(verb, options);
    verb.add_flag("--require-sync", options.requireSync,
                  "skip a correction while the PC clock is not synchronised");
    verb.add_option("--metrics-file", options.metricsFile,
                    "after each pass, broadcast, reload and clock event, write the figures of\n"
                    "the run and of each card to PATH in Prometheus's text format, for\n"
                    "node_exporter's textfile collector or the Windows exporter's (a name\n"
                    "ending in .prom)")
        ->type_name("PATH");
    verb.add_option("--inventory-interval", options.inventorySeconds,
                    "search for cards (the broadcast and Set.ini's [Find] Ranges) every\n"
                    "SECONDS, at least 10, and keep an inventory against the card list\n"
                    "(default: Set.ini's [Find] InventoryInterval; 0 or none: off)")
        ->type_name("SECONDS");
}

void AddSerialCorrect(CLI::App& correct, CliContext& context) {
    CLI::App* serial = correct.add_subcommand(
        "serial",
        "correct the cards on a serial line by card address, one result a line\n"
        "(exit 5: some cards failed; 6, 7, 8: the device is missing, in use, or not allowed)");
    auto options = std::make_shared<SerialCorrectOptions>();
    serial
        ->add_option(
            "DEVICE", options->device,
            "a device path or COM1..COM1024 (COM1 is " + CPortCom::DeviceForNumber(1) + ")")
        ->type_name("DEVICE|COMn")
        ->required()
        ->transform(kSerialDevice);
    // The delimiter splits one value into several, so "--address 1,2,5" gives three card addresses
    // in that order. The option is required: there is no default card to correct on a line.
    serial->add_option("--address", options->addresses, "the cards' card addresses, in turn")
        ->type_name("N[,N...]")
        ->delimiter(',')
        ->required();
    serial->add_option("--baud", options->baud, "the line's rate (default 57600)")
        ->type_name("9600|57600")
        ->check(CLI::IsMember({9600, 57600}).description(""));
    serial->callback(
        [&context, options] { context.exitCode = RunSerialCorrect(context, *options); });
}

// correct broadcast|ip|serial, run
void AddCorrectVerbs(CLI::App& app, CliContext& context) {
    CLI::App* correct =
        app.add_subcommand("correct", "correct the cards' clocks once: broadcast, ip or serial");
    // Allows no action at all, so that the callback below can answer with its own message instead
    // of CLI11's.
    correct->require_subcommand(0, 1);
    // CLI11 runs a group's callback also when one of its actions was given, after that action's
    // own. get_subcommands returns the actions given in this run, not those declared; without the
    // test the usage error would overwrite the exit code the action has just set.
    correct->callback([&context, correct] {
        if (correct->get_subcommands().empty()) {
            context.exitCode = UsageError(context, "correct takes broadcast, ip or serial");
        }
    });
    // Each action of correct, and run below, has a CorrectOptions of its own, so an option
    // declared for one of them cannot change another.
    auto broadcastOptions = std::make_shared<CorrectOptions>();
    CLI::App* broadcast = correct->add_subcommand(
        "broadcast",
        "send the PC's time once to every card by broadcast, as the PC's clock\n"
        "turns a second (exit 1: it could not be sent)");
    AddNoAlign(*broadcast, *broadcastOptions);
    broadcast->callback([&context, broadcastOptions] {
        context.exitCode = RunCorrectBroadcast(context, *broadcastOptions);
    });

    auto ipOptions = std::make_shared<CorrectOptions>();
    CLI::App* ip =
        correct->add_subcommand("ip",
                                "correct every card of the card list once, one result a line\n"
                                "(exit 5: some cards failed)");
    AddNoAlign(*ip, *ipOptions);
    ip->add_flag("--verbose", ipOptions->verbose,
                 "a failed card's line says why; then one line per card: last success,\n"
                 "last failure, the outcomes of its last eight passes (+ success,\n"
                 "- failure, newest on the right)");
    // excludes finds --verbose by its name among the options already added and throws when it is
    // not there, so --verbose has to be declared first.
    ip->add_flag("--json", ipOptions->json,
                 "at the end one JSON object instead of the lines: schema (1), cards,\n"
                 "succeeded, failed, results [{address, port, model, succeeded, reason,\n"
                 "reasonText}] in the order of the card list, as status --json gives them")
        ->excludes("--verbose");
    ip->callback([&context, ipOptions] { context.exitCode = RunCorrectIp(context, *ipOptions); });

    AddSerialCorrect(*correct, context);

    auto runOptions = std::make_shared<CorrectOptions>();
    CLI::App* run = app.add_subcommand(
        "run",
        "correct at the interval and in the mode of the settings file until\n"
        "SIGINT or SIGTERM; SIGHUP reads the settings file again; one line per\n"
        "event on standard output, also for each card whose result differs from\n"
        "its last (exit 1: interval under 10 seconds)");
    AddRunOptions(*run, *runOptions);
    // Kept out of AddRunOptions because there it would also become an option of service install,
    // where the service is named with --name.
    run->add_option("--service", runOptions->serviceName,
                    "run as the service NAME, which the service manager started (Windows;\n"
                    "service install gives it): its stop ends run, its parameter change\n"
                    "reads the settings file again, the lines go to the event log")
        ->type_name("NAME");
    run->callback([&context, runOptions] { context.exitCode = RunService(context, *runOptions); });
}

// service install|remove|reload
void AddServiceVerb(CLI::App& app, CliContext& context) {
    CLI::App* service =
        app.add_subcommand("service",
                           "run as a Windows service: install, remove, reload (on Linux the\n"
                           "package's systemd units are the service)");
    service->require_subcommand(0, 1);
    // Runs after an install, remove or reload as well, as with correct; the test keeps their exit
    // code.
    service->callback([&context, service] {
        if (service->get_subcommands().empty()) {
            context.exitCode = UsageError(context, "service takes install, remove or reload");
        }
    });
    // Called while this function runs and not kept, so it needs no captures. The options it binds
    // belong to the caller and must last until parsing.
    const auto addName = [](CLI::App& verb, ServiceOptions& options) {
        verb.add_option("--name", options.name, "the service's name (default Lumochron)")
            ->type_name("NAME");
    };
    auto installOptions = std::make_shared<ServiceOptions>();
    CLI::App* install = service->add_subcommand(
        "install",
        "install run as a service that starts with the system, as the machine's\n"
        "account, with the settings file --config names (default:\n"
        "%ProgramData%\\Lumochron\\Set.ini, created when missing), its lines in the\n"
        "event log, and started again after a failure (as administrator)");
    addName(*install, *installOptions);
    // The options of run are bound to the struct nested in installOptions. The callback's shared
    // pointer owns both, so the nested fields are alive when CLI11 writes them.
    AddRunOptions(*install, installOptions->run);
    install->callback([&context, installOptions] {
        context.exitCode = RunServiceInstall(context, *installOptions);
    });

    auto removeOptions = std::make_shared<ServiceOptions>();
    CLI::App* remove = service->add_subcommand(
        "remove", "stop the service when it runs and remove it (as administrator)");
    addName(*remove, *removeOptions);
    remove->callback([&context, removeOptions] {
        context.exitCode = RunServiceRemove(context, *removeOptions);
    });

    auto reloadOptions = std::make_shared<ServiceOptions>();
    CLI::App* reload = service->add_subcommand(
        "reload",
        "have the running service read its settings file again, as SIGHUP does\n"
        "on Linux (the service manager's parameter change)");
    addName(*reload, *reloadOptions);
    reload->callback([&context, reloadOptions] {
        context.exitCode = RunServiceReload(context, *reloadOptions);
    });
}

// cards list|add|remove|modify|export|import
void AddCardsVerb(CLI::App& app, CliContext& context) {
    CLI::App* cards =
        app.add_subcommand("cards",
                           "show and change the card list: list, add, remove, modify,\n"
                           "import, export\n"
                           "(each exits 1 when Set.ini failed to load; a change is still made,\n"
                           "after the file as it was is kept in Set.ini.bak)");
    cards->require_subcommand(0, 1);
    // As with correct, this also runs after an action, and must leave the exit code of that action
    // alone.
    cards->callback([&context, cards] {
        if (cards->get_subcommands().empty()) {
            context.exitCode =
                UsageError(context, "cards takes list, add, remove, modify, import or export");
        }
    });
    // One struct serves the actions of cards, since a command line names at most one of them. It
    // also means that a field has the meaning of the action that ran: family is the new model for
    // add and modify, but a way to choose the card for remove.
    auto options = std::make_shared<CardOptions>();
    // This helper and those below take options by reference, which is enough because they are
    // called only before the function returns. The verbs' callbacks run later and copy the shared
    // pointer instead; capturing by reference there would leave them with a dangling one.
    const auto addModel = [&options](CLI::App* action) {
        action
            ->add_option("--model", options->family,
                         "the card's model: LM2100 .. LM3300, an entry of the model\n"
                         "list (LM3100-1/2/3/4/5) or a family code (21 .. 33)")
            ->type_name("NAME|FAMILY")
            ->transform(CLI::Validator(ModelProblem, ""));
    };
    // The port is passed on as text and not checked here. AddCard and ModifyCard hand it to the
    // card entry check, so a refused port ends with exit code 1, where a parser check would give
    // 2. When the option is absent, add uses 5005 and modify the port the card has.
    const auto addPort = [&options](CLI::App* action) {
        action->add_option("--port", options->port, "the card's UDP port, 1 to 65535")
            ->type_name("N");
    };
    const auto addName = [&options](CLI::App* action, const char* more) {
        action
            ->add_option("--name", options->name,
                         std::string("what people call the card, any text of at most\n"
                                     "64 characters (\"Platform 3 east\")") +
                             more)
            ->type_name("TEXT");
    };

    cards->add_subcommand("list", "show the card list (exit 1: Set.ini failed to load)")
        ->callback([&context] { context.exitCode = RunCards(context, CardsAction::List, {}); });

    CLI::App* add = cards->add_subcommand(
        "add", "add a card (model LM2100 and port 5005 by default; exit 1 refused)");
    // Has no address validator, unlike the IP of handshake: CheckNewCardEntry judges it together
    // with the port, and a refusal gives exit code 1 instead of a usage error.
    add->add_option("IP", options->ip, "the card's address")->required();
    addModel(add);
    addPort(add);
    addName(add, "");
    add->callback(
        [&context, options] { context.exitCode = RunCards(context, CardsAction::Add, *options); });

    // Takes one or two words, because a card can be named by its index and its address together.
    // With "2 A:PORT" the card of index 2 is meant and the address is a cross-check, which guards
    // against an index that has shifted since the list was shown. RunCards turns the words into a
    // selector; words that form none end in a usage error.
    const auto addCard = [&options](CLI::App* action, const char* what) {
        action
            ->add_option("CARD", options->card,
                         std::string("the card ") + what +
                             ": its address (A, or A:PORT where cards\n"
                             "share it), or its index in cards list; INDEX A[:PORT] refuses\n"
                             "(exit 1) when the card of that index has another address")
            ->required()
            ->expected(1, 2)
            ->type_name("INDEX|A[:PORT]");
    };
    CLI::App* remove = cards->add_subcommand("remove", "remove a card (exit 1 no such card)");
    addCard(remove, "to remove");
    // Narrows the choice of the card instead of giving it a model: RemoveCard has LoadWithCard put
    // the family into the selector. addModel is not used, as its help text describes a new model.
    remove
        ->add_option("--model", options->family,
                     "the model of the card to remove, where cards share the address")
        ->type_name("NAME|FAMILY")
        ->transform(CLI::Validator(ModelProblem, ""));
    remove->callback([&context, options] {
        context.exitCode = RunCards(context, CardsAction::Remove, *options);
    });

    CLI::App* modify = cards->add_subcommand("modify", "change a card (exit 1 refused)");
    addCard(modify, "to change");
    modify->add_option("--ip", options->newIp, "the card's new address")->type_name("A");
    // For modify these are new values and play no part in finding the card; a card that shares its
    // address is picked by A:PORT or by its index. An option left out keeps the address, port or
    // name the record has.
    addModel(modify);
    addPort(modify);
    addName(modify, "; \"\" takes the name away");
    modify->callback([&context, options] {
        context.exitCode = RunCards(context, CardsAction::Modify, *options);
    });

    CLI::App* exportCards = cards->add_subcommand(
        "export",
        "write the card list as CSV (ip,model,port, and name where a card has one) or JSON, to "
        "FILE or\n"
        "standard output (exit 1: Set.ini failed to load; nothing is written)");
    exportCards->add_option("FILE", options->file, "the file, replaced as a whole (default: -)");
    CLI::Option* json =
        exportCards->add_flag("--json", options->json, "JSON (also for a FILE named *.json)");
    // The two flags exclude each other, yet --csv is more than the default: it also overrides the
    // file's name. "export list.json" writes JSON, "export list.json --csv" writes CSV.
    exportCards->add_flag("--csv", options->csv, "CSV, the default")->excludes(json);
    exportCards->callback([&context, options] {
        context.exitCode = RunCards(context, CardsAction::Export, *options);
    });

    CLI::App* importCards = cards->add_subcommand(
        "import",
        "add the cards of a CSV file with the header ip,model,port[,name], or of the\n"
        "JSON export writes, each checked as add checks it; cards already\n"
        "listed are skipped (exit 1: a card refused, nothing imported)");
    importCards->add_option("FILE", options->file, "the file; - for standard input")->required();
    // Without it a single refused card leaves the settings file untouched, even when the other
    // nine of ten are good. With it those nine are added in one write, and the refused one is
    // still reported with its line. The exit code is 0 only if the existing card list loaded
    // whole.
    importCards->add_flag("--skip-bad", options->skipBad,
                          "import the good cards when some are refused (exit 0)");
    importCards->callback([&context, options] {
        context.exitCode = RunCards(context, CardsAction::Import, *options);
    });
}

void AddStatusVerb(CLI::App& app, CliContext& context) {
    auto options = std::make_shared<StatusOptions>();
    CLI::App* status =
        app.add_subcommand("status",
                           "show whether the PC clock is synchronised and, while run is running,\n"
                           "its last correction: this user's run when one runs, else the system\n"
                           "service's (exit 1: run is not running, or its state file is damaged)");
    status->add_flag(
        "--json", options->json,
        "one JSON object: schema (1), clock {synchronised, estimatedErrorSeconds,\n"
        "maxErrorSeconds}, stateFile, service (\"system\", \"user\"), running, error (a\n"
        "damaged state file); while run is running also pid, settings, mode\n"
        "(\"broadcast\", \"ip\", \"none\"), intervalSeconds, requireSync, lastBroadcast,\n"
        "lastPass {started, ended, durationSeconds, cards, succeeded, failed, results\n"
        "[{address, port, model, succeeded, reason, reasonText}]}; times in Unix\n"
        "seconds, null for none yet");
    // Kept so that --user can exclude it; the two set the same field. With neither flag the scope
    // stays as StatusOptions initialises it. Both flags are applied before the verb's callback
    // reads the scope.
    CLI::Option* system = status->add_flag_callback(
        "--system", [options] { options->scope = StatusScope::System; },
        "read the system service's state (/run/lumochron/run.json)");
    status
        ->add_flag_callback(
            "--user", [options] { options->scope = StatusScope::User; },
            "read the state of this user's run ($XDG_RUNTIME_DIR/lumochron/run.json)")
        ->excludes(system);
    status->callback([&context, options] { context.exitCode = RunStatus(context, *options); });
}

}  // namespace

// Stands outside the unnamed namespace because the cards verb calls it too. It returns the code so
// that a caller can report the error and set its exit code in one statement.
int UsageError(CliContext& context, const std::string& message) {
    context.err << "lumochron-cli: " << message << "\n";
    return kExitUsage;
}

int RunCommandLine(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
    // Declared before the app, whose callbacks hold a reference to it. The verbs' results come
    // back through its exitCode.
    CliContext context{DefaultSettingsPath(), out, err};
    context.errIsTerminal = errIsTerminal;
    // The desktop program's variable names the file for both programs; --config wins.
    if (const char* named = std::getenv("LUMOCHRON_CONFIG"); named != nullptr && *named != '\0') {
        // A variable that is set but empty does not get here and counts as unset. Marking the file
        // as named makes a missing one an error for the verbs that only read it: LoadCards then
        // reports it as Unreadable.
        context.settingsPath = named;
        context.settingsNamed = true;
    }
    // Comes before parsing because the validators take their messages from the string table while
    // words are being parsed. --lang can still replace the language then.
    SetLanguage(SystemLanguage());

    CLI::App app("Keeps the clocks of LED display control cards on the LAN in step with this PC.",
                 "lumochron-cli");
    // Lets a command line without a verb through the parser; it is caught after parsing with a
    // message that points to --help.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", "lumochron-cli " LUMO_VERSION);
    // The check runs before the function and uses the same ParseIpv4, so text that is no address
    // is refused there and the fallback of 0 is not reached.
    app.add_option_function<std::string>(
           "--local-ip",
           [](const std::string& text) { SetLocalIpOverride(ParseIpv4(text).value_or(0)); },
           "send broadcasts from this address of the PC only (default: from the\n"
           "first IPv4 address of every interface that is up and can broadcast)")
        ->type_name("ADDR")
        ->check(kIpv4Address);
    // IsMember lets only en and zh through, so whatever is not zh here is en.
    app.add_option_function<std::string>(
           "--lang",
           [](const std::string& language) {
               SetLanguage(language == "zh" ? Language::Chinese : Language::English);
           },
           "language of the messages (default: from the locale)")
        ->type_name("en|zh")
        ->check(CLI::IsMember({"en", "zh"}).description(""));
    // CLI11 applies the app's own options before it runs a verb's callback, so the verb already
    // sees this path. It replaces the one from the environment, which was read before parsing.
    app.add_option_function<std::string>(
           "--config",
           [&context](const std::string& path) {
               context.settingsPath = path;
               context.settingsNamed = true;
           },
           "the settings file (default: LUMOCHRON_CONFIG, else as below); it must\n"
           "exist, except for cards add, cards import, find --add and service\n"
           "install, which create it")
        ->type_name("FILE");

    AddLinkVerbs(app, context);
    AddCorrectVerbs(app, context);
    AddCardsVerb(app, context);
    AddStatusVerb(app, context);
    AddServiceVerb(app, context);
    // Has to follow the five calls above, as it looks up the verbs they declare.
    AddVerbSections(app);
    // A subcommand copies its parent's footer at the moment it is added. Set before the Add
    // functions, this text would also appear in the help of correct, cards and service, which get
    // no footer of their own.
    app.footer(kFooter);  // the verbs' help leaves it out

    try {
        // CLI11's parse for a vector expects the words in reverse order and consumes them from the
        // back, hence a reversed copy of the constant argument.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        // Runs the verb as well: its callback is called from inside parse, so exitCode is set on
        // return. Only CLI11's parse errors are caught below; other exceptions pass through to the
        // caller.
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version by throwing too, with exit code 0. app.exit then
        // prints the help or version text to the streams passed in.
        if (error.get_exit_code() == 0) {  // --help, --version
            app.exit(error, out, err);
            return kExitOk;
        }
        // CLI11's own error numbers are not passed on: whatever is wrong with the words ends as
        // kExitUsage, 2.
        return UsageError(context, error.what());
    }
    if (app.get_subcommands().empty()) {
        return UsageError(context, "no verb given (see --help)");
    }
    return context.exitCode;
}
