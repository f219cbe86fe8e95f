#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <ostream>
#include <vector>

#include "cli/CliContext.h"
#include "cli/TextTable.h"
#include "discovery/DiscoveryRow.h"
#include "discovery/HardParamForm.h"
#include "link/LedCard.h"
#include "link/PortUDP.h"
#include "res/StringTable.h"

namespace {

bool IsIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void PrintJson(std::ostream& out, const std::vector<DiscoveryRow>& rows) {
    out << "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiscoveryRow& row = rows[i];
        out << (i == 0 ? "\n" : ",\n") << "  {\"index\": " << row[0]
            << ", \"ip\": " << JsonString(row[1]) << ", \"mac\": " << JsonString(row[2])
            << ", \"port\": " << row[3] << ", \"type\": " << JsonString(row[4])
            << ", \"cardAddress\": " << row[5] << ", \"baud\": " << row[6] << "}";
    }
    out << "\n]\n";
}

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

}  // namespace

int RunFind(CliContext& context, VerbArgs args) {
    const bool json = args.TakeFlag("--json");
    const std::vector<std::string> positionals = args.Positionals();
    if (args.UsageError()) {
        return UsageError(context, *args.UsageError());
    }
    if (!positionals.empty()) {
        return UsageError(context, "find takes no arguments besides --json");
    }
    std::vector<CardNetInfo> found;
    {
        CLedCard card;
        if (!card.OpenNet(nullptr, kCardUdpPort, false, true)) {
            context.err << "lumochron-cli: cannot open the broadcast socket on UDP port "
                        << kCardUdpPort << "\n";
            return kExitFailure;
        }
        if (!card.FindCards(found)) {
            found.clear();
        }
    }
    if (found.empty()) {
        context.err << LoadResString(kMsgNoCardFound) << "\n";
        return kExitNoCard;
    }
    const std::vector<DiscoveryRow> rows = MakeDiscoveryRows(found);
    if (json) {
        PrintJson(context.out, rows);
        return kExitOk;
    }
    const DiscoveryRow titles = DiscoveryColumnTitles();
    std::vector<std::vector<std::string>> table = {{titles.begin(), titles.end()}};
    for (const DiscoveryRow& row : rows) {
        table.emplace_back(row.begin(), row.end());
    }
    PrintTable(context.out, table);
    return kExitOk;
}

int RunHandshake(CliContext& context, VerbArgs args) {
    const std::vector<std::string> positionals = args.Positionals();
    if (args.UsageError()) {
        return UsageError(context, *args.UsageError());
    }
    if (positionals.size() != 1 || !IsIpv4(positionals[0])) {
        return UsageError(context, "handshake takes one IPv4 address");
    }
    CLedCard card;
    if (!card.OpenNet(positionals[0].c_str(), kCardUdpPort, true, true)) {
        context.err << LoadResString(kMsgConnectionFailed) << "\n";
        return kExitNoConnection;
    }
    return kExitOk;
}

int RunSetNet(CliContext& context, VerbArgs args) {
    const std::optional<std::string> type = args.TakeOption("--type");
    const std::optional<std::string> newIp = args.TakeOption("--new-ip");
    const std::optional<std::string> mask = args.TakeOption("--mask");
    const std::optional<std::string> gateway = args.TakeOption("--gateway");
    const std::vector<std::string> positionals = args.Positionals();
    if (args.UsageError()) {
        return UsageError(context, *args.UsageError());
    }
    if (positionals.size() != 1 || !IsIpv4(positionals[0])) {
        return UsageError(context, "set-net takes the card's current IPv4 address");
    }
    if (!type) {
        return UsageError(context, "set-net needs --type CODE");
    }
    std::string_view digits = *type;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned typeCode = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, typeCode, base);
    if (digits.empty() || error != std::errc() || stop != end || typeCode > 0xFFFF) {
        return UsageError(context, "--type takes a type code from 0 to 0xFFFF");
    }

    HardParamForm form(static_cast<std::int32_t>(typeCode), positionals[0]);
    form.newIp = newIp.value_or(form.newIp);
    form.subnetMask = mask.value_or(form.subnetMask);
    form.gateway = gateway.value_or(form.gateway);
    CLedCard card;
    const int outcome = form.Set(card);
    (outcome == kMsgSetHardParamOk ? context.out : context.err) << LoadResString(outcome) << "\n";
    return ExitOfOutcome(outcome);
}
