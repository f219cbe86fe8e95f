/*
 * Runs the command-line verbs that search for cards, check the link to one, and give one new
 * network parameters. A search gathers its address ranges into a plan, runs it, marks the cards it
 * found against the card list, adds them to that list on request, and prints them as JSON or as a
 * table. Results go to the context's output stream, failures and side notes to its error stream,
 * so that output can be piped on its own. Each verb hands back the exit code of the program.
 */
#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

#include "cardlist/CardStore.h"
#include "cli/CliContext.h"
#include "cli/FindJson.h"
#include "cli/TextTable.h"
#include "cli/Verbs.h"
#include "discovery/AddressRange.h"
#include "discovery/CardSearch.h"
#include "discovery/DiscoveryRow.h"
#include "discovery/FoundCard.h"
#include "discovery/HardParamForm.h"
#include "discovery/LinkReason.h"
#include "discovery/SeenMacs.h"
#include "link/CardModel.h"
#include "link/LedCard.h"
#include "link/LocalIp.h"
#include "link/PortUDP.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// A failed connection keeps an exit code of its own, so that a script can tell it from the other
// failures, which all share one.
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
    // Asked before the load below, which may create the file: afterwards the answer would no
    // longer tell whether this run made it.
    const bool creating = NamedSettingsMissing(context);
    CardStore store(context.settingsPath);
    const bool loaded = LoadCards(context, store, SettingsUse::Create) == CardsLoad::Whole;
    // Sized to match the found cards and all false at first, so that after an early return the
    // cards not reached still read as not added.
    added.assign(outcome.cards.size(), false);
    for (std::size_t i = 0; i < outcome.cards.size(); ++i) {
        const AddOutcome result = AddFoundCard(store, outcome.cards[i]);
        // The first write that fails ends the loop. Marks set for earlier cards stay, and RunFind
        // still prints those cards as added.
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

// Marks clashes and replaced cards against the card list; a list that does not load
// is empty, and only clashes are marked.
void MarkFound(CliContext& context, std::vector<FoundCard>& cards) {
    CardStore store(context.settingsPath);
    store.LoadCardList();
    MarkFoundCards(cards, store);
}

}  // namespace

int RunFind(CliContext& context, const FindOptions& options) {
    // A serial search goes its own way here, before the ranges of the settings file are read.
    if (!options.serialDevice.empty()) {
        return RunSerialFind(context, options);
    }
    std::vector<std::string> rangeTexts = SettingsSearchRanges(context.settingsPath);
    // The ranges of the settings file come first and those of the command line after them. Both
    // are parsed as one list, so a bad range in the settings file is also reported as a usage
    // error.
    rangeTexts.insert(rangeTexts.end(), options.ranges.begin(), options.ranges.end());
    std::string problem;
    const std::optional<std::vector<AddressRange>> ranges = ParseAddressRanges(rangeTexts, problem);
    if (!ranges) {
        return UsageError(context, problem);
    }
    // A range from the settings file is enough here too; with no range from either place and no
    // broadcast, there would be nothing to search.
    if (options.noBroadcast && ranges->empty()) {
        return UsageError(context, "--no-broadcast needs a --range");
    }
    RangeSearchPlan plan;
    plan.ranges = *ranges;
    plan.rate = options.rate > 0 ? options.rate : kDefaultSearchRate;
    plan.skip = OwnNetworkAddresses();
    // Progress for a person watching a terminal, on one line that each report rewrites.
    const bool progress = context.errIsTerminal && !options.json;
    if (progress) {
        plan.progress = [&context](std::uint64_t asked, std::uint64_t total, std::size_t answered) {
            // The carriage return goes back to the start of the line and no line feed follows, so
            // the text has to be flushed to show at once. The line feed after the search keeps
            // later messages off this line.
            context.err << "\r"
                        << FormatText(kFmtRangeProgress, static_cast<int>(asked),
                                      static_cast<int>(total), static_cast<int>(answered))
                        << std::flush;
        };
    }
    SearchOutcome outcome = SearchCardsAndRanges(!options.noBroadcast, plan);
    if (progress) {
        context.err << "\n";
    }
    // With ranges in the plan the failure gets the range message, whether or not a broadcast was
    // wanted too. The next check therefore only sees searches by broadcast alone.
    if (outcome.status == SearchStatus::OpenFailed && !ranges->empty()) {
        context.err << "lumochron-cli: " << LoadResString(kMsgRangeSocketFailed) << "\n";
        return kExitFailure;
    }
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
    // Must come before the adding: the marks compare with the list as it stood, and once the cards
    // are on it a replaced card could no longer be told from the listed one. The table and the
    // clash line below read these marks.
    MarkFound(context, outcome.cards);
    std::vector<bool> added;
    int exitCode = options.add ? AddFound(context, outcome, added) : kExitOk;
    std::string clashes;
    for (const FoundCard& card : outcome.cards) {
        if (card.clash && clashes.find(card.IpText()) == std::string::npos) {
            clashes += (clashes.empty() ? "" : ", ") + card.IpText();
        }
    }
    if (options.json) {
        // The null pointer tells "adding was not asked for" apart from "asked for, but nothing was
        // added", which is a list of false values.
        PrintFindJson(context.out, outcome, options.add ? &added : nullptr);
    } else {
        const DiscoveryRow titles = DiscoveryColumnTitles();
        std::vector<std::vector<std::string>> table = {{titles.begin(), titles.end()}};
        // Where ranges were searched, a column says how each card was found; where a
        // card clashes or was replaced, a last one says so.
        const bool noted = std::any_of(
            outcome.cards.begin(), outcome.cards.end(),
            [](const FoundCard& card) { return card.clash || !card.replacedMac.empty(); });
        // The optional titles are pushed under the same conditions and in the same order as the
        // cells of each row below; change both together or the columns shift.
        if (!ranges->empty()) {
            table.front().push_back(LoadResString(kTitleFoundBy));
        }
        if (noted) {
            table.front().push_back(LoadResString(kTitleNote));
        }
        for (std::size_t i = 0; i < outcome.cards.size(); ++i) {
            const FoundCard& card = outcome.cards[i];
            const DiscoveryRow row = MakeDiscoveryRow(static_cast<int>(i), card);
            table.emplace_back(row.begin(), row.end());
            if (!ranges->empty()) {
                table.back().push_back(card.byBroadcast && card.byRange
                                           ? LoadResString(kMsgFoundByBroadcast) + ", " +
                                                 LoadResString(kMsgFoundByRange)
                                       : card.byRange ? LoadResString(kMsgFoundByRange)
                                                      : LoadResString(kMsgFoundByBroadcast));
            }
            if (noted) {
                table.back().push_back(FoundCardNote(card));
            }
        }
        PrintTable(context.out, table);
        // Without --add the list is empty and nothing is printed; with it, index i means the same
        // card in both lists.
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
    if (!clashes.empty()) {
        context.err << FormatText(kFmtClashes, clashes) << "\n";
        // A clash only replaces a clean exit code: when adding failed, that failure is what the
        // caller sees.
        if (exitCode == kExitOk) {
            exitCode = kExitClash;
        }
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
    // The form starts with defaults worked out from the type code and the address. An option that
    // was not given leaves its default in place, because value_or falls back to the field's own
    // value.
    form.newIp = options.newIp.value_or(form.newIp);
    form.subnetMask = options.mask.value_or(form.subnetMask);
    form.gateway = options.gateway.value_or(form.gateway);
    CLedCard card;
    // The card has to outlive this call, since the reason for a failed connection is read from it
    // afterwards.
    const SetNetOutcome outcome = form.Set(card);
    (outcome == SetNetOutcome::Set ? context.out : context.err)
        << (outcome == SetNetOutcome::NoConnection ? ConnectionFailedText(card.LastFailure())
                                                   : LoadResString(SetNetMessage(outcome)))
        << "\n";
    return ExitOfOutcome(outcome);
}
