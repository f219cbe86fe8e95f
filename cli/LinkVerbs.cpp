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
#include "discovery/LinkReason.h"
#include "link/CardModel.h"
#include "link/LedCard.h"
#include "link/LocalIp.h"
#include "link/PortUDP.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

int ExitOfOutcome(SetNetOutcome outcome) {
    switch (outcome) {
        case SetNetOutcome::Set:
            return kExitOk;
        case SetNetOutcome::NoConnection:
            return kExitNoConnection;
        default:
            return kExitFailure;
    }
}

// Puts every found card whose address is not listed yet on the card list; which
// ones were added, in answer order. Exit 1 when the file failed to load (the cards are
// still added, after it is kept as it was) or could not be written.
int AddFound(CliContext& context, const SearchOutcome& outcome, std::vector<bool>& added) {
    const bool creating = NamedSettingsMissing(context);
    CardStore store(context.settingsPath);
    const bool loaded = LoadCards(context, store, SettingsUse::Create) == CardsLoad::Whole;
    added.assign(outcome.cards.size(), false);
    for (std::size_t i = 0; i < outcome.cards.size(); ++i) {
        const AddOutcome result = AddFoundCard(store, outcome.cards[i]);
        if (result.status == AddOutcome::Status::WriteFailed) {
            context.err << "lumochron-cli: "
                        << FormatText(kFmtCannotWrite, result.written.Message()) << "\n";
            return kExitFailure;
        }
        added[i] = result.status == AddOutcome::Status::Added;
    }
    NoteSettingsCreated(context, creating);
    return loaded ? kExitOk : kExitFailure;
}

}  // namespace

int RunFind(CliContext& context, const FindOptions& options) {
    const SearchOutcome outcome = SearchCards();
    if (outcome.status == SearchStatus::OpenFailed) {
        // Without an adapter to send from, the port is not what is wrong.
        context.err << "lumochron-cli: "
                    << (GetBroadcastSources().empty()
                            ? LoadResString(kMsgNoBroadcastAdapter)
                            : FormatText(kFmtNoBroadcastSocket, kCardUdpPort))
                    << "\n";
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
        for (std::size_t i = 0; i < outcome.cards.size(); ++i) {
            const DiscoveryRow row = MakeDiscoveryRow(static_cast<int>(i), outcome.cards[i]);
            table.emplace_back(row.begin(), row.end());
        }
        PrintTable(context.out, table);
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (added[i]) {
                const FoundCard& card = outcome.cards[i];
                context.out << FormatText(kFmtAddedFound, card.IpText(),
                                          ModelName(GetCardFamily(card.typeCode)))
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
        context.err << ConnectionFailedText(card.LastFailure()) << "\n";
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
    const SetNetOutcome outcome = form.Set(card);
    (outcome == SetNetOutcome::Set ? context.out : context.err)
        << (outcome == SetNetOutcome::NoConnection ? ConnectionFailedText(card.LastFailure())
                                                   : LoadResString(SetNetMessage(outcome)))
        << "\n";
    return ExitOfOutcome(outcome);
}
