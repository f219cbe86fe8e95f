// How closely a correction sets the cards' clocks to the PC's. lumochron-sim logs,
// for every set-time request, the decoded time less the arrival time ("error_ms"):
// a card starts its second when its seconds are written, so that is how far the
// card's clock is set from the PC's (negative: behind). Prints the error's mean,
// median, least and greatest (signed), p99 and worst (|error|) for broadcast
// corrections and for IP passes over 100, 1,000 and 10,000 cards, each second-aligned
// and unaligned, and the ratio of their p99s. An aligned IP pass follows eight passes
// over the same cards, as a program's passes follow each other: each sets the next
// one's slot spacing from the pace its workers kept. The bench prints the spacing and
// the spread of the measured pass's slots, and the pass time from the boundary the
// slots are centred on and from the pass start to the last result. Beside each pass
// the wake floors, with nothing sent: as many threads as cards woken at one boundary,
// as the workers of a program's first pass are; and each woken at its own slot of the
// pass, with the kernel's default timer slack and with 1 ns. Every run is a
// child process of its own. Runs inside scripts/with-vlan:
//
//   scripts/with-vlan build/bench/accuracy_bench [RUNS]
//
// With RUNS (say 9), the whole is run that many times and ends with the range of
// each figure over the runs. Besides the aligned pass that follows eight others, the
// bench measures the first pass of a program: a pass of a new process over the same
// cards, whose spacing comes from the pace file the passes before wrote (as a one-shot
// `correct ip` reads it). For each IP pass it gives the error of each card's first
// body and of the last body it took, which is what the card is left with. Options:
//
//   --on-link       cards on the PC's own subnet (10.77.128.0/17; run inside
//                   scripts/with-vlan --same-subnet), the PC's neighbour table flushed
//                   before every pass, so that each pass finds every card's hardware
//                   address afresh, as after the neighbour entries expired
//   --late PERCENT  that share of the cards (one in 100/PERCENT) answers the PC's
//                   requests for its hardware address only 0.7 s late (with --on-link)
//   --cards N,...   the card counts to run (0: the broadcasts); default 0,100,1000,10000
//   --no-floors     without the wake floors
#include <arpa/inet.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/MachineIdentity.h"
#include "base/OpenFileLimit.h"
#include "cardlist/CardStore.h"
#include "correction/CorrectionScheduler.h"
#include "correction/IpPass.h"
#include "correction/LanCorrections.h"
#include "correction/PaceFile.h"
#include "correction/SendSlots.h"
#include "correction/SlotProcessors.h"
#include "link/LocalIp.h"
#include "tests/support/SimProcess.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBroadcasts = 40;
constexpr int kBroadcastCards = 10;
// Aligned passes over the same cards before the one measured.
constexpr int kWarmPasses = 8;
// How late a card that is slow to answer for its hardware address answers.
constexpr int kLateNeighbourMs = 700;

struct Options {
    int runs = 1;
    bool onLink = false;
    int latePercent = 0;
    std::vector<int> cards = {0, 100, 1000, 10000};
    bool floors = true;
    std::string paceFile;  // the bench's own, for every run
};
Options gOptions;

std::string Address(int index) {
    const int host = 1 + index;
    return std::string(gOptions.onLink ? "10.77." : "10.78.") +
           std::to_string((gOptions.onLink ? 128 : 0) + host / 256) + "." +
           std::to_string(host % 256);
}

// Whether the card at index answers for its hardware address late.
bool LateNeighbour(int index) {
    return gOptions.onLink && gOptions.latePercent > 0 &&
           index % (100 / gOptions.latePercent) == 100 / gOptions.latePercent - 1;
}

// Makes the PC forget the cards' hardware addresses.
bool FlushNeighbours() {
    if (!gOptions.onLink) {
        return true;
    }
    if (std::system("ip neigh flush all") != 0) {
        std::fprintf(stderr, "accuracy_bench: ip neigh flush failed\n");
        return false;
    }
    return true;
}

double Seconds(Clock::TimePoint from, Clock::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// Hands a figure of a child's run to the parent, which gathers it over the runs.
void Figure(const std::string& name, double value) {
    std::fprintf(stderr, "figure %s %.6f\n", name.c_str(), value);
}

// The error of the first set-time request each card logged from since on.
std::vector<double> FirstErrors(const SimProcess& sim, Clock::TimePoint since = {}) {
    const double from = std::chrono::duration<double>(since.time_since_epoch()).count();
    std::vector<double> errors;
    std::unordered_set<std::string> seen;
    for (const SimRequest& request : sim.Requests()) {
        if (request.time >= from && request.errorMs &&
            (request.broadcast || seen.insert(request.card).second)) {
            errors.push_back(*request.errorMs);
        }
    }
    return errors;
}

// The error of the last set-time request each card logged from since on: what the
// pass left the card with.
std::vector<double> LeftErrors(const SimProcess& sim, Clock::TimePoint since) {
    const double from = std::chrono::duration<double>(since.time_since_epoch()).count();
    std::map<std::string, double> last;
    for (const SimRequest& request : sim.Requests()) {
        if (request.time >= from && request.errorMs && !request.broadcast) {
            last[request.card] = *request.errorMs;
        }
    }
    std::vector<double> errors;
    for (const auto& [card, error] : last) {
        errors.push_back(error);
    }
    return errors;
}

// Prints the errors' figures and hands the mean and p99 to the parent under name.
void PrintErrors(const char* what, int cards, const char* how, const std::string& name,
                 std::vector<double> errors) {
    if (errors.empty()) {
        std::printf("%-9s %6d cards  %-9s  no set-time request logged\n", what, cards, how);
        return;
    }
    std::sort(errors.begin(), errors.end());
    double sum = 0;
    for (double e : errors) {
        sum += e;
    }
    std::vector<double> magnitudes;
    for (double e : errors) {
        magnitudes.push_back(std::fabs(e));
    }
    std::sort(magnitudes.begin(), magnitudes.end());
    const auto p99 = magnitudes[std::min(magnitudes.size() - 1,
                                         static_cast<std::size_t>(magnitudes.size() * 0.99))];
    const double mean = sum / static_cast<double>(errors.size());
    std::printf(
        "%-9s %6d cards  %-9s  samples %6zu  error ms: mean %8.3f  median %8.3f  "
        "least %8.3f  greatest %8.3f  p99 |e| %8.3f  worst |e| %8.3f\n",
        what, cards, how, errors.size(), mean, errors[errors.size() / 2], errors.front(),
        errors.back(), p99, magnitudes.back());
    Figure(name + " mean", mean);
    Figure(name + " p99", p99);
    Figure(name + " worst", magnitudes.back());
}

// Waits, at most 10 s, until this process runs no thread but its own.
bool WaitForThreadsToEnd() {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line) && line.rfind("Threads:", 0) != 0) {
        }
        if (std::atoi(line.c_str() + 8) <= 1) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    std::fprintf(stderr, "accuracy_bench: the workers of the first pass did not end\n");
    return false;
}

bool StartSim(SimProcess& sim, int cards) {
    std::vector<std::string> arguments;
    for (int first = 0; first < cards;) {
        if (LateNeighbour(first)) {
            arguments.insert(
                arguments.end(),
                {"--card", Address(first) + ",arpdelay=" + std::to_string(kLateNeighbourMs)});
            ++first;
            continue;
        }
        int count = 1;
        while (first + count < cards && !LateNeighbour(first + count)) {
            ++count;
        }
        arguments.insert(arguments.end(), {"--range", Address(first), std::to_string(count)});
        first += count;
    }
    std::string error;
    if (!sim.Start(arguments, error)) {
        std::fprintf(stderr, "accuracy_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Sleeps to a random moment inside a second, so that unaligned sends fall at every
// phase.
void RandomPhase(std::mt19937& random) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 999999)(random)));
}

// Broadcasts driven by the scheduler, as the service drives it: the boundary timer
// is a sleep of the delay it asks for.
class BenchTimers : public SchedulerTimers {
public:
    void ArmIntervalTimer(std::chrono::milliseconds) override {}
    void DisarmIntervalTimer() override {}
    void ArmBoundaryTimer(std::chrono::milliseconds delay) override { boundary = delay; }

    std::optional<std::chrono::milliseconds> boundary;
};

int RunBroadcasts(bool aligned) {
    SimProcess sim;
    if (!StartSim(sim, kBroadcastCards)) {
        return 1;
    }
    SetLocalIpOverride(inet_addr("10.77.0.1"));
    char pattern[] = "/tmp/accuracy-bench-XXXXXX";
    const std::filesystem::path directory = mkdtemp(pattern);
    CardStore store((directory / "Set.ini").string());
    IpPass pass(store, {});
    LanCorrections sender(pass);
    BenchTimers timers;
    CorrectionEvents events;
    CorrectionScheduler scheduler(timers, events, sender, Clock::System());
    scheduler.aligned = aligned;
    std::mt19937 random(12345);
    for (int i = 0; i < kBroadcasts; ++i) {
        RandomPhase(random);
        scheduler.OnTimingTest();
        while (timers.boundary) {
            const std::chrono::milliseconds delay = *timers.boundary;
            timers.boundary.reset();
            std::this_thread::sleep_for(delay);
            scheduler.OnBoundaryTimer();
        }
    }
    sim.WaitForRequests(kBroadcasts * kBroadcastCards, 5s);
    const char* how = aligned ? "aligned" : "unaligned";
    PrintErrors("broadcast", kBroadcastCards, how, how, FirstErrors(sim));
    std::filesystem::remove_all(directory);
    return 0;
}

// The passes an IP pass is measured in: after eight others of the same process, as
// the first of a new process (its spacing from the pace file), or unaligned.
enum class PassKind { Later, First, Unaligned };

const char* How(PassKind kind) {
    return kind == PassKind::Later ? "aligned" : kind == PassKind::First ? "first" : "unaligned";
}

// What the cards of a pass came to: how many took a second try, and how many ended
// how, by outcome and second try ("set", "set after a late answer", "failed: no
// reply" and the like).
struct PassTally {
    std::size_t later = 0;
    std::map<std::string, std::size_t> endings;
};

const char* FailureName(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::None:
            return "set";
        case LinkFailure::NoReply:
            return "failed: no reply";
        case LinkFailure::BadCrc:
            return "failed: bad CRC";
        case LinkFailure::WrongAnswer:
            return "failed: wrong answer";
        case LinkFailure::Refused:
            return "failed: refused";
        case LinkFailure::SocketError:
            return "failed: socket";
        case LinkFailure::Unresolved:
            return "failed: address not found";
        case LinkFailure::LateAnswer:
            return "failed: late answers";
    }
    return "?";
}

PassTally Tally(const StatusLists& status) {
    PassTally tally;
    for (const auto* list : {&status.Succeeded(), &status.Failed()}) {
        for (const StatusEntry& entry : *list) {
            const SecondTry why = entry.secondTry;
            tally.later += why != SecondTry::None ? 1 : 0;
            ++tally.endings[std::string(FailureName(entry.failure)) +
                            (why == SecondTry::Unresolved   ? " after its address was found"
                             : why == SecondTry::LateAnswer ? " after a late answer"
                                                            : "")];
        }
    }
    return tally;
}

int RunPass(int cards, PassKind kind) {
    rlimit files{65536, 65536};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
        RaiseOpenFileLimit();
    }
    SimProcess sim;
    if (!StartSim(sim, cards)) {
        return 1;
    }
    char pattern[] = "/tmp/accuracy-bench-XXXXXX";
    const std::filesystem::path directory = mkdtemp(pattern);
    {
        std::ofstream file(directory / "Set.ini");
        file << "[INIT]\nnCount=" << cards << "\n";
        for (int i = 0; i < cards; ++i) {
            file << "[Screen" << i + 1 << "]\nIpAddress=" << Address(i) << "\n";
        }
    }
    CardStore store((directory / "Set.ini").string());
    if (store.LoadCardList() || static_cast<int>(store.Count()) != cards) {
        std::fprintf(stderr, "accuracy_bench: the card list did not load\n");
        return 1;
    }
    const bool aligned = kind != PassKind::Unaligned;
    IpPass pass(store, {});
    pass.SetAligned(aligned);
    pass.KeepPaceIn(PaceFile(gOptions.paceFile, MachineIdentity()));
    Clock::TimePoint started{};  // when the last worker had been started
    const auto runPass = [&pass, &started] {
        if (!FlushNeighbours()) {
            return false;
        }
        pass.StartIpPass();
        started = Clock::System().Now();
        while (pass.PassUnderWay()) {
            if (const std::optional<CorrectResult> result = pass.Results().WaitTake(10s)) {
                pass.OnCorrectResult(*result);
            } else {
                std::fprintf(stderr, "accuracy_bench: no result for 10 s\n");
                return false;
            }
        }
        return true;
    };
    // The passes before set the slots' spacing from the pace their sends kept; the
    // workers of each end before the next, as they do between the passes of a program.
    for (int warm = 0; kind == PassKind::Later && warm < kWarmPasses; ++warm) {
        if (!runPass() || !WaitForThreadsToEnd()) {
            return 1;
        }
    }
    std::mt19937 random(static_cast<unsigned>(cards));
    RandomPhase(random);

    const Clock& clock = Clock::System();
    const Clock::TimePoint start = clock.Now();
    if (!runPass()) {
        return 1;
    }
    const Clock::TimePoint end = clock.Now();
    sim.WaitForRequests(
        static_cast<std::size_t>(kind == PassKind::Later ? (kWarmPasses + 1) * cards : cards), 5s);
    if (gOptions.onLink) {
        // Bodies held for a hardware address arrive once the card answers for it.
        std::this_thread::sleep_for(1500ms);
    }
    const std::string name = How(kind);
    PrintErrors("IP pass", cards, How(kind), name, FirstErrors(sim, start));
    PrintErrors("  left", cards, How(kind), name + " left", LeftErrors(sim, start));
    const PassTally tally = Tally(pass.Status());
    const std::size_t later = tally.later;
    std::printf(
        "          %6d cards  %-9s  succeeded %5zu  failed %5zu  at a later second %5zu  last "
        "result %.3f s after the pass start",
        cards, How(kind), pass.Status().Succeeded().size(), pass.Status().Failed().size(), later,
        Seconds(start, end));
    Figure(name + " later seconds", static_cast<double>(later));
    const char* separator = " (";
    for (const auto& [ending, count] : tally.endings) {
        std::printf("%s%s %zu", separator, ending.c_str(), count);
        separator = ", ";
    }
    std::printf(")");
    if (aligned) {
        const SendSlots& slots = pass.Slots();
        const double spacingUs = std::chrono::duration<double, std::micro>(slots.Spacing()).count();
        std::printf(", %.3f s after the boundary\n", Seconds(slots.Boundary(), end));
        std::printf(
            "          %6d cards  %-9s  slot spacing %.2f us, spread %.3f ms, workers all "
            "started %.3f ms before the first slot",
            cards, How(kind), spacingUs,
            std::chrono::duration<double, std::milli>(slots.Spread()).count(),
            std::chrono::duration<double, std::milli>(slots.At(0) - started).count());
        Figure(name + " spacing", spacingUs);
    }
    std::printf("\n");
    std::fflush(stdout);
    std::filesystem::remove_all(directory);
    return 0;
}

struct Sleeper {
    Clock::TimePoint wake;
    unsigned long slackNs = 0;  // 0: the kernel's default
    const SlotProcessors* processors = nullptr;
    Clock::TimePoint::duration late{};
};

// Sleeps on after waking, as a worker waits for its reply, so that no thread's exit
// slows the others' waking.
void* SleepToBoundary(void* raw) {
    auto* sleeper = static_cast<Sleeper*>(raw);
    if (sleeper->slackNs != 0) {
        prctl(PR_SET_TIMERSLACK, sleeper->slackNs);
    }
    sleeper->processors->Release();
    const Clock& clock = Clock::System();
    clock.WaitUntil(sleeper->wake);
    sleeper->late = clock.Now() - sleeper->wake;
    clock.WaitUntil(sleeper->wake + std::chrono::seconds(2));
    return nullptr;
}

// Starts as many threads as the pass has workers, with the workers' stack size and
// each on the processor of its slot, as the workers start, lets each sleep to its slot
// (spacing 0: all to one boundary), and prints how late they woke.
int RunWakeFloor(int threads, SendSlots::Duration spacing, unsigned long slackNs, const char* how,
                 const std::string& name) {
    const Clock& clock = Clock::System();
    const SendSlots slots = SendSlots::Plan(clock.Now() + IpPass::kStartCostPerCard * threads * 2,
                                            static_cast<std::size_t>(threads), spacing);
    const SlotProcessors processors = SlotProcessors::OfThisThread();
    std::vector<Sleeper> sleepers;
    for (int i = 0; i < threads; ++i) {
        sleepers.push_back({slots.At(static_cast<std::size_t>(i)), slackNs, &processors});
    }
    std::vector<pthread_t> started;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    for (std::size_t i = 0; i < sleepers.size(); ++i) {
        processors.Bind(attributes, i);
        pthread_t thread;
        if (pthread_create(&thread, &attributes, SleepToBoundary, &sleepers[i]) == 0) {
            started.push_back(thread);
        }
    }
    pthread_attr_destroy(&attributes);
    for (pthread_t thread : started) {
        pthread_join(thread, nullptr);
    }
    if (static_cast<int>(started.size()) != threads) {
        std::fprintf(stderr, "accuracy_bench: %zu of %d threads started\n", started.size(),
                     threads);
        return 1;
    }
    std::vector<double> late;
    for (const Sleeper& sleeper : sleepers) {
        late.push_back(-std::chrono::duration<double, std::milli>(sleeper.late).count());
    }
    PrintErrors("wake", threads, how, name, late);
    return 0;
}

// The figures of the runs so far, by name, each with its value in every run.
using Figures = std::map<std::string, std::vector<double>>;

// Runs one measurement in a child process; the figures it hands over come back on a
// pipe, under prefix.
void RunChild(const std::function<int()>& run, const std::string& prefix, Figures& figures,
              bool& failed) {
    int fds[2];
    if (pipe(fds) != 0) {
        failed = true;
        return;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        const int code = run();
        std::fflush(stdout);  // _exit does not
        _exit(code);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed = true;
    }
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        const std::size_t value = line.rfind(' ');
        if (line.rfind("figure ", 0) == 0 && value != std::string::npos) {
            figures[prefix + line.substr(7, value - 7)].push_back(
                std::strtod(line.c_str() + value + 1, nullptr));
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    std::fputs(text.c_str() + at, stderr);
}

// The figure's value in the last run, 0 when it has none.
double Last(const Figures& figures, const std::string& name) {
    const auto it = figures.find(name);
    return it == figures.end() || it->second.empty() ? 0.0 : it->second.back();
}

void PrintRatio(const char* what, int cards, const char* ratio, double over, double under) {
    std::printf("%-9s %6d cards  p99 |e| %s: %.1f\n", what, cards, ratio,
                under > 0 ? over / under : 0.0);
}

// One run of the whole bench.
void RunAll(Figures& figures, bool& failed) {
    for (const int cards : gOptions.cards) {
        const char* what = cards == 0 ? "broadcast" : "IP pass";
        const int shown = cards == 0 ? kBroadcastCards : cards;
        const std::string prefix = std::string(what) + " " + std::to_string(shown) + " cards ";
        if (cards == 0) {
            RunChild([] { return RunBroadcasts(true); }, prefix, figures, failed);
            RunChild([] { return RunBroadcasts(false); }, prefix, figures, failed);
            PrintRatio(what, shown, "unaligned / aligned", Last(figures, prefix + "unaligned p99"),
                       Last(figures, prefix + "aligned p99"));
            std::printf("\n");
            continue;
        }
        // The later passes first: they leave the pace file the first pass of the next
        // process reads.
        for (const PassKind kind : {PassKind::Later, PassKind::First, PassKind::Unaligned}) {
            RunChild([cards, kind] { return RunPass(cards, kind); }, prefix, figures, failed);
        }
        const double alignedP99 = Last(figures, prefix + "aligned p99");
        PrintRatio(what, shown, "unaligned / aligned", Last(figures, prefix + "unaligned p99"),
                   alignedP99);
        if (gOptions.floors) {
            const auto spacing = std::chrono::duration_cast<SendSlots::Duration>(
                std::chrono::duration<double, std::micro>(
                    Last(figures, prefix + "aligned spacing")));
            const auto floor = [cards](SendSlots::Duration spacing, unsigned long slackNs,
                                       const char* how, const char* name) {
                return [=] { return RunWakeFloor(cards, spacing, slackNs, how, name); };
            };
            RunChild(floor({}, 0, "together", "wake together"), prefix, figures, failed);
            RunChild(floor(spacing, 0, "slots", "wake in slots"), prefix, figures, failed);
            RunChild(floor(spacing, 1, "slots 1ns", "wake in slots, 1 ns slack"), prefix, figures,
                     failed);
            PrintRatio(what, cards, "aligned / wake floor together", alignedP99,
                       Last(figures, prefix + "wake together p99"));
            PrintRatio(what, cards, "aligned / wake floor in slots, 1 ns slack", alignedP99,
                       Last(figures, prefix + "wake in slots, 1 ns slack p99"));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// Reads the options; false with a message on a bad one.
bool ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--on-link") {
            gOptions.onLink = true;
        } else if (option == "--no-floors") {
            gOptions.floors = false;
        } else if (option == "--late" && hasValue) {
            gOptions.latePercent = std::atoi(argv[++i]);
            if (gOptions.latePercent < 1 || gOptions.latePercent > 100) {
                return false;
            }
        } else if (option == "--cards" && hasValue) {
            gOptions.cards.clear();
            std::istringstream counts(argv[++i]);
            for (std::string count; std::getline(counts, count, ',');) {
                gOptions.cards.push_back(std::atoi(count.c_str()));
            }
        } else if (std::atoi(option.c_str()) > 0) {
            gOptions.runs = std::atoi(option.c_str());
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!InVirtualLan(error)) {
        std::fprintf(stderr, "accuracy_bench: %s\n", error.c_str());
        return 1;
    }
    if (!ParseOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: accuracy_bench [RUNS] [--on-link [--late PERCENT]] [--cards N,...] "
                     "[--no-floors]\n");
        return 2;
    }
    const int runs = gOptions.runs;
    char pattern[] = "/tmp/accuracy-bench-state-XXXXXX";
    const std::filesystem::path state = mkdtemp(pattern);
    gOptions.paceFile = (state / "pace").string();
    bool failed = false;
    Figures figures;
    for (int run = 1; run <= runs; ++run) {
        if (runs > 1) {
            std::printf("run %d of %d\n\n", run, runs);
        }
        RunAll(figures, failed);
    }
    if (runs > 1) {
        std::printf("over %d runs, least to greatest (error ms; spacing us):\n", runs);
        for (const auto& [name, values] : figures) {
            const auto [least, greatest] = std::minmax_element(values.begin(), values.end());
            std::printf("  %-58s %10.3f  %10.3f\n", name.c_str(), *least, *greatest);
        }
    }
    std::filesystem::remove_all(state);
    return failed ? 1 : 0;
}
