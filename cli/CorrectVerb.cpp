#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "base/FileDescriptor.h"
#include "cardlist/CardStore.h"
#include "cardlist/StartupSettings.h"
#include "cli/CliContext.h"
#include "cli/Metrics.h"
#include "cli/ReachLog.h"
#include "cli/Service.h"
#include "cli/Verbs.h"
#include "console/ConsoleText.h"
#include "correction/ClockSync.h"
#include "correction/IpPass.h"
#include "correction/LanCorrections.h"
#include "link/Clock.h"
#include "link/LinkFailureText.h"
#include "res/StringIds.h"

namespace {

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

// The counts of the pass, the last of them once it has ended.
class LastCounts : public CorrectionEvents {
public:
    void PassCounted(const PassCounts& counts) override { last = counts; }

    PassCounts last;
};

// The line of one card's result; with verbose, a failure says why, and so does a
// card set at a second try.
std::string CardLine(const StatusEntry& entry, bool succeeded, bool verbose) {
    if (succeeded) {
        return verbose && entry.secondTry != SecondTry::None
                   ? FormatText(kFmtCardSucceededLater, entry.ipAddress,
                                SecondTryText(entry.secondTry))
                   : FormatText(kFmtCardSucceeded, entry.ipAddress);
    }
    return verbose ? FormatText(kFmtCardFailedWhy, entry.ipAddress, LinkFailureText(entry.failure))
                   : FormatText(kFmtCardFailed, entry.ipAddress);
}

// How many cards of the pass took a second try, and why; nothing when none did.
std::optional<std::string> SecondTriesLine(const StatusLists& status) {
    int unresolved = 0;
    int late = 0;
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
    RaiseOpenFileLimit();
    CardStore store(context.settingsPath);
    LoadCardStore(context, store);
    LastCounts counts;
    IpPass pass(store, {});
    pass.AddObserver(counts);
    pass.SetAligned(!options.noAlign);
    pass.KeepPaceIn(PaceFile::OfThisUser());
    const ReachLog reach(pass, store);
    pass.StartIpPass();
    while (pass.PassUnderWay()) {
        // Every worker posts its result within a few seconds.
        const std::optional<CorrectResult> result = pass.Results().WaitTake(1s);
        if (!result) {
            continue;
        }
        pass.OnCorrectResult(*result);
        const bool succeeded = result->outcome == kOutcomeSucceeded;
        const StatusEntry& entry =
            succeeded ? pass.Status().Succeeded().back() : pass.Status().Failed().back();
        context.out << CardLine(entry, succeeded, options.verbose) << std::endl;
    }
    const PassCounts& last = counts.last;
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

int RunService(CliContext& context, const CorrectOptions& options) {
    // SIGINT and SIGTERM end the loop, SIGHUP reloads; workers inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const FileDescriptor signalFd(signalfd(-1, &signals, SFD_CLOEXEC));
    const FileDescriptor resultFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (signalFd.Get() < 0 || resultFd.Get() < 0) {
        context.err << "lumochron-cli: " << LoadResString(kMsgNoServiceLoop) << std::endl;
        return kExitFailure;
    }
    RaiseOpenFileLimit();

    CardStore store(context.settingsPath);
    JournalLog log(context.out, Clock::System());
    ServiceMetrics metrics(options.metricsFile, store, Clock::System(), LUMO_VERSION);
    const std::optional<LoadFailure> failure = store.LoadCardList();
    if (failure) {
        if (failure->unreadable) {
            context.err << "lumochron-cli: " << *failure->unreadable << std::endl;
            return kExitFailure;
        }
        log.Line(LoadFailureMessage(store, *failure));  // one line, as every event
    }
    metrics.Loaded(!failure);
    IpPass pass(store, [fd = resultFd.Get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    });
    pass.SetAligned(!options.noAlign);
    pass.KeepPaceIn(PaceFile::OfThisUser());
    const ReachLog reach(pass, store, [&log](const std::string& line) { log.Line(line); });
    pass.AddResultListener([&metrics, &log, &pass](const CorrectResult& result) {
        if (result.outcome == kOutcomeCountsOnly) {
            return;
        }
        metrics.CardResult(result.card, result.outcome == kOutcomeSucceeded);
        if (result.secondTry != SecondTry::None) {
            metrics.SecondTry(result.secondTry);
        }
        // A failure's why is in its reach line; a success at a second try has one here.
        if (result.outcome == kOutcomeSucceeded && result.secondTry != SecondTry::None) {
            log.Line(CardLine(pass.Status().Succeeded().back(), true, true));
        }
    });
    LanCorrections sender(pass);
    Service running(store, sender, log, Clock::System(), ClockSync::System(), DefaultStatePath(),
                    options.metricsFile.empty() ? nullptr : &metrics);
    pass.AddObserver(running);
    running.Scheduler().aligned = !options.noAlign;
    running.Scheduler().requireSync = options.requireSync;
    if (const std::optional<std::string> warning =
            running.Start(LoadStartupSettings(context.settingsPath))) {
        context.err << *warning << std::endl;
        return kExitFailure;
    }

    for (;;) {
        running.OnWake(std::chrono::steady_clock::now());
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            running.NextWake() - std::chrono::steady_clock::now());
        pollfd fds[] = {{signalFd.Get(), POLLIN, 0},
                        {resultFd.Get(), POLLIN, 0},
                        {running.ClockFd(), POLLIN, 0}};
        if (poll(fds, running.ClockFd() >= 0 ? 3 : 2,
                 static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) < 0) {
            continue;  // EINTR
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo signal{};
            if (read(signalFd.Get(), &signal, sizeof signal) == sizeof signal &&
                signal.ssi_signo == SIGHUP) {
                running.RequestReload();
            } else {
                break;
            }
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t posted = 0;
            [[maybe_unused]] const ssize_t read = ::read(resultFd.Get(), &posted, sizeof posted);
            pass.HandleResults();
            running.ReloadWhenIdle();
        }
        if (fds[2].revents & POLLIN) {
            running.CheckClock();
        }
    }
    // Let the workers of a pass under way report (each ends within a few seconds),
    // so that none is still running while the program ends.
    const SteadyTime giveUp = std::chrono::steady_clock::now() + 5s;
    while (pass.PassUnderWay() && std::chrono::steady_clock::now() < giveUp) {
        if (const std::optional<CorrectResult> result = pass.Results().WaitTake(100ms)) {
            pass.OnCorrectResult(*result);
        }
    }
    return kExitOk;
}
