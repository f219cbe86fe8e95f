#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "link/IpAddress.h"
#include "cli/CliContext.h"
#include "cli/TextTable.h"
#include "console/ConsoleText.h"
#include "link/CardModel.h"
#include "res/StringTable.h"

namespace {

constexpr int kDefaultFamily = 21;
constexpr int kDefaultPort = 5005;
constexpr std::size_t kIpLength = 15;

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The family a --model value names: a model name (LM3100), an entry of the model list
// (LM3100-1/2/3/4/5) or a family code (31).
std::optional<int> ModelFamily(const std::string& text) {
    for (const CardModel& model : kCardModels) {
        if (EqualsIgnoringCase(text, model.name) || EqualsIgnoringCase(text, model.listEntry) ||
            text == std::to_string(model.family)) {
            return model.family;
        }
    }
    return std::nullopt;
}

// The port as the settings dialog takes it: the number its leading digits form, 0
// when there are none. Nothing when the number does not fit.
std::optional<std::int32_t> PortValue(const std::string& text) {
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(value);
}

int Refuse(CliContext& context, int stringId) {
    context.err << LoadResString(stringId) << "\n";
    return kExitFailure;
}

int WriteFailed(CliContext& context) {
    context.err << "lumochron-cli: cannot write " << context.settingsPath << "\n";
    return kExitFailure;
}

// What the communication settings dialog accepts for a card: the port first, then
// the address (its first 15 characters). On success the record holds the entry.
int AcceptEntry(CliContext& context, ScreenInfo& record, const std::string& ipText,
                const std::string& portText, int family) {
    std::optional<std::int32_t> port = PortValue(portText);
    if (!port) {
        return UsageError(context, "--port takes a number up to 2147483647");
    }
    if (*port == 0) {
        return Refuse(context, 564);
    }
    const std::string ip = ipText.substr(0, kIpLength);
    if (!IsValidIpAddress(ip)) {
        return Refuse(context, 486);
    }
    record.CardType = family;
    record.CommunicationMode = 1;
    record.SetIp(ip);
    record.NetPort = *port;
    return kExitOk;
}

// The index a word gives; one past any list for a number too long to hold.
std::optional<std::size_t> CardIndex(const std::string& text) {
    if (!IsNumber(text)) {
        return std::nullopt;
    }
    return text.size() > 9 ? SIZE_MAX : static_cast<std::size_t>(std::stoul(text));
}

int ListCards(CliContext& context, const CardStore& store) {
    std::vector<std::vector<std::string>> rows = {
        {LoadResString(558), LoadResString(389), LoadResString(541), LoadResString(542)}};
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const ScreenInfo& record = store.At(i);
        rows.push_back({std::to_string(i), ModelName(record.CardType), record.Ip(),
                        std::to_string(record.NetPort)});
    }
    PrintTable(context.out, rows);
    return kExitOk;
}

int AddCard(CliContext& context, CardStore& store, const std::string& ipText,
            const std::optional<std::string>& port, int family) {
    ScreenInfo record;
    int result =
        AcceptEntry(context, record, ipText, port.value_or(std::to_string(kDefaultPort)), family);
    if (result != kExitOk) {
        return result;
    }
    for (std::size_t i = 0; i < store.Count(); ++i) {
        if (store.At(i).Ip() == record.Ip()) {
            return Refuse(context, 575);
        }
    }
    return store.AppendCard(record) ? kExitOk : WriteFailed(context);
}

int ModifyCard(CliContext& context, CardStore& store, std::size_t index,
               const std::optional<std::string>& ip, const std::optional<std::string>& port,
               std::optional<int> family) {
    ScreenInfo& record = store.At(index);
    // A record of no known family shows the first model, which is what it gets.
    int currentFamily = ModelFamily(std::to_string(record.CardType)).value_or(kDefaultFamily);
    int result =
        AcceptEntry(context, record, ip.value_or(record.Ip()),
                    port.value_or(std::to_string(record.NetPort)), family.value_or(currentFamily));
    if (result != kExitOk) {
        return result;
    }
    return store.SaveCard(index) ? kExitOk : WriteFailed(context);
}

}  // namespace

void LoadCardStore(CliContext& context, CardStore& store) {
    std::optional<std::string> badAddress = store.LoadCardList();
    if (!badAddress) {
        return;
    }
    context.err << FormatResString(574, badAddress->c_str()) << "\n";
}

int RunCards(CliContext& context, VerbArgs args) {
    std::optional<std::string> ip = args.TakeOption("--ip");
    std::optional<std::string> model = args.TakeOption("--model");
    std::optional<std::string> port = args.TakeOption("--port");
    std::vector<std::string> words = args.Positionals();
    if (args.UsageError()) {
        return UsageError(context, *args.UsageError());
    }
    if (words.empty()) {
        return UsageError(context, "cards needs list, add, remove or modify (see --help)");
    }
    const std::string& action = words[0];
    std::optional<int> family;
    if (model) {
        family = ModelFamily(*model);
        if (!family) {
            return UsageError(context,
                              "unknown model " + *model + " (LM2100 .. LM3300 or 21 .. 33)");
        }
    }

    if (action == "list") {
        if (words.size() != 1 || ip || model || port) {
            return UsageError(context, "usage: cards list");
        }
        CardStore store(context.settingsPath);
        LoadCardStore(context, store);
        return ListCards(context, store);
    }
    if (action == "add") {
        if (words.size() != 2 || ip) {
            return UsageError(context, "usage: cards add IP [--model NAME|FAMILY] [--port N]");
        }
        CardStore store(context.settingsPath);
        LoadCardStore(context, store);
        return AddCard(context, store, words[1], port, family.value_or(kDefaultFamily));
    }
    if (action == "remove" || action == "modify") {
        const bool remove = action == "remove";
        if (words.size() != 2 || (remove && (ip || model || port))) {
            return UsageError(context, remove ? "usage: cards remove INDEX"
                                              : "usage: cards modify INDEX [--ip A] "
                                                "[--model NAME|FAMILY] [--port N]");
        }
        std::optional<std::size_t> index = CardIndex(words[1]);
        if (!index) {
            return UsageError(context, "INDEX must be a card's number from cards list");
        }
        CardStore store(context.settingsPath);
        LoadCardStore(context, store);
        if (*index >= store.Count()) {
            context.err << "lumochron-cli: no card with index " << words[1] << " (the list has "
                        << store.Count() << ")\n";
            return kExitFailure;
        }
        if (remove) {
            return store.RemoveCard(*index) ? kExitOk : WriteFailed(context);
        }
        return ModifyCard(context, store, *index, ip, port, family);
    }
    return UsageError(context, "unknown cards action " + action + " (see --help)");
}
