/*
 * Sends the time to the cards, either as one broadcast, whose exit code tells only whether it was
 * sent, or card by card in a pass over IP. The loop here takes the pass's results one at a time,
 * gives each back to the pass to be filed as succeeded or failed, and prints the entry just filed.
 * Totals, second tries and the exit code are read once the pass has ended; with JSON nothing is
 * printed to out before then.
 */
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "base/OpenFileLimit.h"
#include "cardlist/CardName.h"
#include "cardlist/CardStore.h"
#include "cli/CliContext.h"
#include "cli/ReachLog.h"
#include "cli/RunState.h"
#include "cli/StatusVerb.h"
#include "cli/Verbs.h"
#include "correction/IpPass.h"
#include "correction/LanCorrections.h"
#include "link/LinkFailureText.h"
#include "res/StringIds.h"

namespace {

using namespace std::chrono_literals;

// The counts of the pass, the last of them once it has ended.
class LastCounts : public CorrectionEvents {
public:
    void PassCounted(const PassCounts& counts) override { last = counts; }

    PassCounts last;
};

// The line of one card's result; with verbose, the card's name beside its address, and
// a failure says why, so does a card set at a second try, and any line how many
// datagrams the worker passed over.
std::string CardLine(const StatusEntry& entry, const CorrectResult& result, bool verbose,
                     const CardStore& store) {
    if (!verbose) {
        return FormatText(result.outcome == kOutcomeSucceeded ? kFmtCardSucceeded : kFmtCardFailed,
                          entry.ipAddress);
    }
    // The entry is matched to the store by id; a card the store doesn't find is shown with an
    // empty name.
    const std::optional<std::size_t> index = store.IndexOf(entry.id);
    const std::string card = CardWithName(entry.ipAddress, index ? store.At(*index).Name : "");
    // Failure is tested first, so a card that failed after a second try shows only why it failed;
    // its second try still counts in SecondTriesLine.
    const std::string line =
        result.outcome != kOutcomeSucceeded
            ? FormatText(kFmtCardFailedWhy, card, LinkFailureText(entry.failure))
        : entry.secondTry != SecondTry::None
            ? FormatText(kFmtCardSucceededLater, card, SecondTryText(entry.secondTry))
            : FormatText(kFmtCardSucceeded, card);
    // The finished line becomes the first argument of another format, so the datagram count can
    // follow a success as well as a failure.
    return result.skipped == 0
               ? line
               : FormatText(kFmtFailureWhy, line,
                            FormatText(kFmtSkippedDatagrams, static_cast<int>(result.skipped)));
}

// How many cards of the pass took a second try, and why; nothing when none did.
std::optional<std::string> SecondTriesLine(const StatusLists& status) {
    int unresolved = 0;
    int late = 0;
    // Both lists are walked because a second try may end either way. Two Unresolved and one
    // LateAnswer give the numbers 3, 2 and 1.
    for (const auto* list : {&status.Succeeded(), &status.Failed()}) {
        for (const StatusEntry& entry : *list) {
            unresolved += entry.secondTry == SecondTry::Unresolved ? 1 : 0;
            late += entry.secondTry == SecondTry::LateAnswer ? 1 : 0;
        }
    }
    if (unresolved + late == 0) {
        return std::nullopt;
    }
    return FormatText(kFmtSecondTries, unresolved + late, unresolved, late);
}

}  // namespace

int RunCorrectBroadcast(CliContext& context, const CorrectOptions& options) {
    const bool sent = options.noAlign ? SendBroadcastTime() : SendBroadcastAtNextSecond();
    if (!sent) {
        context.err << "lumochron-cli: " << LoadResString(kMsgBroadcastNotSent) << "\n";
    }
    return sent ? kExitOk : kExitFailure;
}

int RunCorrectIp(CliContext& context, const CorrectOptions& options) {
    if (!SettingsFileThere(context)) {
        return kExitFailure;
    }
    RaiseOpenFileLimit();
    CardStore store(context.settingsPath);
    LoadCardStore(context, store);
    LastCounts counts;
    IpPass pass(store, {});
    // Attached before the pass starts so that no count is missed. The store and counts are
    // declared ahead of the pass and so outlive it.
    pass.AddObserver(counts);
    pass.SetAligned(!options.noAlign);
    pass.KeepPaceIn(PaceFile::OfThisUser());
    const ReachLog reach(pass, store);
    pass.StartIpPass();
    while (pass.PassUnderWay()) {
        // Every worker posts its result within a few seconds.
        const std::optional<CorrectResult> result = pass.Results().WaitTake(1s);
        // Nothing came within the second: go round again, which also asks anew whether the pass is
        // still under way.
        if (!result) {
            continue;
        }
        // Must precede the reads of back() below, which rely on this call having put the card at
        // the end of its list.
        pass.OnCorrectResult(*result);
        if (options.json) {
            continue;  // one object at the end
        }
        const bool succeeded = result->outcome == kOutcomeSucceeded;
        const StatusEntry& entry =
            succeeded ? pass.Status().Succeeded().back() : pass.Status().Failed().back();
        context.out << CardLine(entry, *result, options.verbose, store) << std::endl;
    }
    const PassCounts& last = counts.last;
    if (options.json) {
        // The number of cards is the sum of both outcomes: 5 succeeded and 2 failed give 7.
        context.out << nlohmann::json{{"schema", kStatusJsonSchema},
                                      {"cards", last.succeeded + last.failed},
                                      {"succeeded", last.succeeded},
                                      {"failed", last.failed},
                                      {"results", PassOutcomes(pass.Status(), store)}}
                           .dump()
                    << std::endl;
        // A pass that ends with no failed card, even one without any cards, counts as success.
        return pass.Status().Failed().empty() ? kExitOk : kExitCardsFailed;
    }
    context.out << FormatText(kFmtIpPassTotals, static_cast<int>(last.succeeded + last.failed),
                              static_cast<int>(last.succeeded), static_cast<int>(last.failed))
                << std::endl;
    if (const std::optional<std::string> later = SecondTriesLine(pass.Status())) {
        context.out << *later << std::endl;
    }
    if (options.verbose) {
        reach.PrintCards(context.out);
    }
    return pass.Status().Failed().empty() ? kExitOk : kExitCardsFailed;
}
