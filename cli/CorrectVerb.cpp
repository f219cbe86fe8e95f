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

#include "cardlist/CardStore.h"
#include "cardlist/StartupSettings.h"
#include "cli/CliContext.h"
#include "cli/SerialVerbs.h"
#include "console/CorrectionScheduler.h"
#include "console/IntervalDeadline.h"
#include "console/IpPass.h"
#include "console/LanCorrections.h"
#include "link/Clock.h"
#include "link/FileDescriptor.h"
#include "res/StringTable.h"

namespace {

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

std::string Timestamp() {
    char text[32];
    const std::tm now = Clock::System().LocalNow();
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &now);
    return std::string(text, length);
}

int CorrectIp(CliContext& context) {
    RaiseOpenFileLimit();
    CardStore store(context.settingsPath);
    LoadCardStore(context, store);
    std::string counts;
    IpPass pass(store, [&counts](const std::string& text) { counts = text; }, {});
    pass.StartIpPass();
    while (pass.PassUnderWay()) {
        // Every worker posts its result within a few seconds.
        const std::optional<CorrectResult> result = pass.Results().WaitTake(1s);
        if (!result) {
            continue;
        }
        pass.OnCorrectResult(result->card, result->outcome);
        const bool succeeded = result->outcome == kOutcomeSucceeded;
        const StatusEntry& entry = succeeded ? store.Succeeded().back() : store.Failed().back();
        context.out << entry.ipAddress << (succeeded ? " succeeded" : " failed") << std::endl;
    }
    context.out << counts << std::endl;
    return store.Failed().empty() ? kExitOk : kExitCardsFailed;
}

// The scheduler's window for the service: timer 2 as a deadline of the loop, the
// status line printed with a timestamp, the rest of the window absent.
class ServiceWindow : public SchedulerWindow {
public:
    explicit ServiceWindow(std::ostream& out) : m_out(out) {}

    void SetTimeLine(const std::string&) override {}
    void SetStatusLine(const std::string& text) override {
        m_out << Timestamp() << " " << text << std::endl;
    }
    void SetAutoCorrectCaption(const std::string&) override {}
    void EnableControl(int, bool) override {}
    void ArmIntervalTimer(int periodMs) override {
        interval.Arm(std::chrono::steady_clock::now(), std::chrono::milliseconds(periodMs));
    }
    void DisarmIntervalTimer() override { interval.Disarm(); }
    void ArmBoundaryTimer(int delayMs) override {
        boundary = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    }
    void ShowWarning(int textId, int) override { warning = textId; }
    void ResetIntervalText() override {}
    // The service only reads [INIT]; the desktop program owns those keys.
    void SaveSettings() override {}

    IntervalDeadline interval;
    std::optional<SteadyTime> boundary;
    std::optional<int> warning;

private:
    std::ostream& m_out;
};

int RunService(CliContext& context) {
    // SIGINT and SIGTERM are taken by the loop; workers inherit the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const FileDescriptor signalFd(signalfd(-1, &signals, SFD_CLOEXEC));
    const FileDescriptor resultFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (signalFd.Get() < 0 || resultFd.Get() < 0) {
        context.err << "lumochron-cli: cannot set up the service loop" << std::endl;
        return kExitFailure;
    }
    RaiseOpenFileLimit();

    const StartupSettings settings = LoadStartupSettings(context.settingsPath);
    CardStore store(context.settingsPath);
    LoadCardStore(context, store);
    ServiceWindow window(context.out);
    std::optional<IpPass> pass;
    pass.emplace(
        store,
        [&](const std::string& counts) {
            if (!pass->PassUnderWay()) {
                window.SetStatusLine(counts);
            }
        },
        [fd = resultFd.Get()] {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
        });
    LanCorrections sender(*pass);
    CorrectionScheduler scheduler(window, sender, Clock::System());

    scheduler.OnModeChange(
        settings.CorrectMode == 0 || settings.CorrectMode == 1 ? settings.CorrectMode : -1);
    const int unit = settings.nSel >= 0 && settings.nSel <= 3 ? settings.nSel : -1;
    scheduler.OnAutoCorrect(std::to_string(settings.Timer), unit);
    if (window.warning) {
        context.err << LoadResString(*window.warning) << std::endl;
        return kExitFailure;
    }

    SteadyTime nextTick = std::chrono::steady_clock::now() + 1s;
    for (;;) {
        const SteadyTime now = std::chrono::steady_clock::now();
        if (now >= nextTick) {
            scheduler.OnTick();
            // After a stall the clock line goes on from now; missed ticks are not replayed.
            nextTick = std::max(nextTick + 1s, now + 1ms);
        }
        if (window.interval.Fire(now)) {
            scheduler.OnIntervalTimer();
        }
        if (window.boundary && now >= *window.boundary) {
            window.boundary.reset();
            scheduler.OnBoundaryTimer();
        }
        SteadyTime wake =
            window.interval.Due() ? std::min(nextTick, *window.interval.Due()) : nextTick;
        if (window.boundary) {
            wake = std::min(wake, *window.boundary);
        }
        const auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(wake - std::chrono::steady_clock::now());
        pollfd fds[] = {{signalFd.Get(), POLLIN, 0}, {resultFd.Get(), POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) < 0) {
            continue;  // EINTR
        }
        if (fds[0].revents & POLLIN) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t posted = 0;
            [[maybe_unused]] const ssize_t read = ::read(resultFd.Get(), &posted, sizeof posted);
            pass->HandleResults();
        }
    }
    // Let the workers of a pass under way report (each ends within a few seconds),
    // so that none is still running while the program ends.
    const SteadyTime giveUp = std::chrono::steady_clock::now() + 5s;
    while (pass->PassUnderWay() && std::chrono::steady_clock::now() < giveUp) {
        if (const std::optional<CorrectResult> result = pass->Results().WaitTake(100ms)) {
            pass->OnCorrectResult(result->card, result->outcome);
        }
    }
    return kExitOk;
}

}  // namespace

void AddCorrectVerbs(CLI::App& app, CliContext& context) {
    CLI::App* correct =
        app.add_subcommand("correct", "correct the cards' clocks once: broadcast, ip or serial");
    correct->require_subcommand(0, 1);
    correct->callback([&context, correct] {
        if (correct->get_subcommands().empty()) {
            context.exitCode = UsageError(context, "correct takes broadcast, ip or serial");
        }
    });
    correct->add_subcommand("broadcast", "send the PC's time once to every card by broadcast")
        ->callback([&context] {
            SendBroadcastTime();
            context.exitCode = kExitOk;
        });
    correct
        ->add_subcommand("ip",
                         "correct every card of the card list once, one result a line\n"
                         "(exit 5: some cards failed)")
        ->callback([&context] { context.exitCode = CorrectIp(context); });

    AddSerialCorrect(*correct, context);

    app.add_subcommand("run",
                       "correct at the interval and in the mode of the settings file until\n"
                       "SIGINT or SIGTERM (exit 1: interval under 10 seconds)")
        ->callback([&context] { context.exitCode = RunService(context); });
}
