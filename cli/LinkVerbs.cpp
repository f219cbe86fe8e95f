#include <ostream>
#include <vector>

#include "cardlist/CardStore.h"
#include "cli/CliContext.h"
#include "cli/FindJson.h"
#include "cli/TextTable.h"
#include "cli/Verbs.h"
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

}  // namespace

int RunFind(CliContext& context, const FindOptions& options) {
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
    const int exitCode = options.add ? AddFound(context, outcome, added) : kExitOk;
    if (options.json) {
        PrintFindJson(context.out, outcome, options.add ? &added : nullptr);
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
