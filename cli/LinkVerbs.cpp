#include <charconv>
#include <memory>
#include <ostream>
#include <vector>

#include "cardlist/CardStore.h"
#include "cli/CliContext.h"
#include "cli/FindJson.h"
#include "cli/SerialVerbs.h"
#include "cli/TextTable.h"
#include "discovery/CardSearch.h"
#include "discovery/DiscoveryRow.h"
#include "discovery/FoundCard.h"
#include "discovery/HardParamForm.h"
#include "link/CardModel.h"
#include "link/LedCard.h"
#include "link/PortUDP.h"
#include "res/StringTable.h"

namespace {

int ExitOfOutcome(int message) {
    switch (message) {
        case kMsgSetHardParamOk:
            return kExitOk;
        case kMsgConnectionFailed:
            return kExitNoConnection;
        default:
            return kExitFailure;
    }
}

// Puts every found card whose address is not listed yet on the card list; which
// ones were added, in row order. Exit 1 when the file failed to load (the cards are
// still added, after it is kept as it was) or could not be written.
int AddFound(CliContext& context, const SearchOutcome& outcome, std::vector<bool>& added) {
    CardStore store(context.settingsPath);
    const bool loaded = LoadCardStore(context, store);
    added.assign(outcome.rows.size(), false);
    for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
        const AddOutcome result = AddFoundCard(store, outcome.typeCodes[i], outcome.rows[i][1]);
        if (result == AddOutcome::WriteFailed) {
            context.err << "lumochron-cli: cannot write " << context.settingsPath << "\n";
            return kExitFailure;
        }
        added[i] = result == AddOutcome::Added;
    }
    return loaded ? kExitOk : kExitFailure;
}

int RunFind(CliContext& context, bool json, bool add) {
    const SearchOutcome outcome = SearchCards();
    if (outcome.status == SearchStatus::OpenFailed) {
        context.err << "lumochron-cli: cannot open the broadcast socket on UDP port "
                    << kCardUdpPort << "\n";
        return kExitFailure;
    }
    // Why the search ended early goes with the cards, or with the lack of them.
    const std::string note = SearchEndNote(outcome, FindLimits{});
    if (outcome.status == SearchStatus::NoCard) {
        context.err << LoadResString(kMsgNoCardFound) << "\n";
        if (!note.empty()) {
            context.err << note << "\n";
        }
        return kExitNoCard;
    }
    std::vector<bool> added;
    const int exitCode = add ? AddFound(context, outcome, added) : kExitOk;
    if (json) {
        PrintFindJson(context.out, outcome, add ? &added : nullptr);
    } else {
        const DiscoveryRow titles = DiscoveryColumnTitles();
        std::vector<std::vector<std::string>> table = {{titles.begin(), titles.end()}};
        for (const DiscoveryRow& row : outcome.rows) {
            table.emplace_back(row.begin(), row.end());
        }
        PrintTable(context.out, table);
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (added[i]) {
                context.out << "added to the card list: " << outcome.rows[i][1] << " "
                            << ModelName(
                                   GetCardFamily(static_cast<std::uint16_t>(outcome.typeCodes[i])))
                            << "\n";
            }
        }
    }
    if (!note.empty()) {
        context.err << note << "\n";
    }
    return exitCode;
}

int RunHandshake(CliContext& context, const std::string& ip) {
    CLedCard card;
    if (!card.OpenNet(ip.c_str(), kCardUdpPort, true, true)) {
        context.err << LoadResString(kMsgConnectionFailed) << "\n";
        return kExitNoConnection;
    }
    return kExitOk;
}

// A type code as find reports it: decimal, or hexadecimal after 0x.
std::string TypeCodeProblem(std::string& text) {
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned code = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, code, base);
    if (digits.empty() || error != std::errc() || stop != end || code > 0xFFFF) {
        return "takes a type code from 0 to 0xFFFF";
    }
    text = std::to_string(code);
    return "";
}

struct SetNetOptions {
    std::string ip;
    std::int32_t typeCode = 0;
    std::optional<std::string> newIp;
    std::optional<std::string> mask;
    std::optional<std::string> gateway;
};

int RunSetNet(CliContext& context, const SetNetOptions& options) {
    HardParamForm form(options.typeCode, options.ip);
    form.newIp = options.newIp.value_or(form.newIp);
    form.subnetMask = options.mask.value_or(form.subnetMask);
    form.gateway = options.gateway.value_or(form.gateway);
    CLedCard card;
    const int outcome = form.Set(card);
    (outcome == kMsgSetHardParamOk ? context.out : context.err) << LoadResString(outcome) << "\n";
    return ExitOfOutcome(outcome);
}

}  // namespace

void AddLinkVerbs(CLI::App& app, CliContext& context) {
    CLI::App* find =
        app.add_subcommand("find",
                           "list every card that answers the broadcast query, sent from every\n"
                           "adapter (exit 3: none); the search ends 500 ms after the last answer,\n"
                           "and at the latest after 10 s or 65536 answers, when it lists what it\n"
                           "found and says which limit ended it");
    auto json = std::make_shared<bool>(false);
    auto add = std::make_shared<bool>(false);
    find->add_flag("--json", *json,
                   "print the cards as JSON: index, ip, mac, port, type (the code\n"
                   "set-net --type takes), description, cardAddress, baud");
    find->add_flag("--add", *add,
                   "put every found card whose address is not on the card list on it\n"
                   "(model of its family, port 5005) and print what was added");
    find->callback([&context, json, add] { context.exitCode = RunFind(context, *json, *add); });

    CLI::App* handshake = app.add_subcommand(
        "handshake",
        "check the link to the card at IP, or on a serial line (exit 4: no link;\n"
        "6, 7, 8: the serial device is missing, in use, or not allowed)");
    auto ip = std::make_shared<std::string>();
    auto serial = std::make_shared<SerialHandshakeOptions>();
    CLI::Option* ipOption =
        handshake->add_option("IP", *ip, "the card's address")->check(kIpv4Address);
    CLI::Option* serialOption =
        handshake
            ->add_option("--serial", serial->device,
                         "the serial line instead: a device path or COM1..COM1024\n"
                         "(COM1 is /dev/ttyS0)")
            ->type_name("DEVICE|COMn")
            ->transform(kSerialDevice)
            ->excludes(ipOption);
    handshake->add_option("--address", serial->address, "the card address (default 1)")
        ->type_name("N")
        ->needs(serialOption);
    handshake->add_option("--baud", serial->baud, "the line's rate (default 57600)")
        ->type_name("9600|57600")
        ->check(CLI::IsMember({9600, 57600}).description(""))
        ->needs(serialOption);
    handshake->add_flag("--fallback", serial->fallback, "try once more at the other rate")
        ->needs(serialOption);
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
