// How closely a correction sets the cards' clocks to the PC's. lumochron-sim logs,
// for every set-time request, the decoded time less the arrival time ("error_ms"):
// a card starts its second when its seconds are written, so that is how far the
// card's clock is set from the PC's. Prints the error's mean, median, p99 and worst
// (|error|) for broadcast corrections and for IP passes over 100, 1,000 and 10,000
// cards, each second-aligned and unaligned, and the ratio of their p99s; for the
// aligned IP passes also the pass time from the boundary the workers aim at and from
// the pass start to the last result. Beside each pass, the wake floor: as many
// threads as cards, woken at one boundary as the workers are, with nothing sent;
// how late they wake bounds the aligned error on this machine. Every run is a child
// process of its own. Runs inside scripts/with-vlan:
//
//   scripts/with-vlan build/bench/accuracy_bench
#include <arpa/inet.h>
#include <pthread.h>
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
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "cardlist/CardStore.h"
#include "console/CorrectionScheduler.h"
#include "console/IpPass.h"
#include "console/LanCorrections.h"
#include "link/LocalIp.h"
#include "tests/integration/SimProcess.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBroadcasts = 40;
constexpr int kBroadcastCards = 10;

std::string Address(int index) {
    const int host = 1 + index;
    return "10.78." + std::to_string(host / 256) + "." + std::to_string(host % 256);
}

double Seconds(Clock::TimePoint from, Clock::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// The error of the first set-time request each card logged.
std::vector<double> FirstErrors(const SimProcess& sim) {
    std::vector<double> errors;
    std::unordered_set<std::string> seen;
    for (const SimRequest& request : sim.Requests()) {
        if (request.errorMs && (request.broadcast || seen.insert(request.card).second)) {
            errors.push_back(*request.errorMs);
        }
    }
    return errors;
}

void PrintErrors(const char* what, int cards, bool aligned, std::vector<double> errors) {
    if (errors.empty()) {
        std::printf("%-9s %6d cards  %-9s  no set-time request logged\n", what, cards,
                    aligned ? "aligned" : "unaligned");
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
    std::printf(
        "%-9s %6d cards  %-9s  samples %6zu  error ms: mean %8.3f  median %8.3f  "
        "p99 |e| %8.3f  worst |e| %8.3f\n",
        what, cards, aligned ? "aligned" : "unaligned", errors.size(), sum / errors.size(),
        errors[errors.size() / 2], p99, magnitudes.back());
    // The p99 for the parent's ratio line.
    std::fprintf(stderr, "p99 %.6f\n", p99);
}

bool StartSim(SimProcess& sim, int cards) {
    std::string error;
    if (!sim.Start({"--range", Address(0), std::to_string(cards)}, error)) {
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
    PrintErrors("broadcast", kBroadcastCards, aligned, FirstErrors(sim));
    std::filesystem::remove_all(directory);
    return 0;
}

int RunPass(int cards, bool aligned) {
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
    IpPass pass(store, {});
    pass.SetAligned(aligned);
    std::mt19937 random(static_cast<unsigned>(cards));
    RandomPhase(random);

    const Clock& clock = Clock::System();
    const Clock::TimePoint start = clock.Now();
    const Clock::TimePoint boundary = NextSecond(start + IpPass::kStartCostPerCard * cards);
    pass.StartIpPass();
    while (pass.PassUnderWay()) {
        if (const std::optional<CorrectResult> result = pass.Results().WaitTake(10s)) {
            pass.OnCorrectResult(result->card, result->outcome);
        } else {
            std::fprintf(stderr, "accuracy_bench: no result for 10 s\n");
            return 1;
        }
    }
    const Clock::TimePoint end = clock.Now();
    sim.WaitForRequests(static_cast<std::size_t>(cards), 5s);
    PrintErrors("IP pass", cards, aligned, FirstErrors(sim));
    std::printf(
        "          %6d cards  %-9s  succeeded %5zu  failed %5zu  last result %.3f s "
        "after the pass start",
        cards, aligned ? "aligned" : "unaligned", store.Succeeded().size(), store.Failed().size(),
        Seconds(start, end));
    if (aligned) {
        std::printf(", %.3f s after the boundary", Seconds(boundary, end));
    }
    std::printf("\n");
    std::fflush(stdout);
    std::filesystem::remove_all(directory);
    return 0;
}

struct Sleeper {
    Clock::TimePoint boundary;
    Clock::TimePoint::duration late{};
};

// Sleeps on after waking, as a worker waits for its reply, so that no thread's exit
// slows the others' waking.
void* SleepToBoundary(void* raw) {
    auto* sleeper = static_cast<Sleeper*>(raw);
    const Clock& clock = Clock::System();
    clock.WaitUntil(sleeper->boundary);
    sleeper->late = clock.Now() - sleeper->boundary;
    clock.WaitUntil(sleeper->boundary + std::chrono::seconds(2));
    return nullptr;
}

// Starts as many threads as the pass has workers, with the workers' stack size, lets
// them all sleep to one boundary, and prints how late they woke.
int RunWakeFloor(int threads) {
    const Clock& clock = Clock::System();
    const Clock::TimePoint boundary =
        NextSecond(clock.Now() + IpPass::kStartCostPerCard * threads * 2);
    std::vector<Sleeper> sleepers(static_cast<std::size_t>(threads), Sleeper{boundary});
    std::vector<pthread_t> started;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    for (Sleeper& sleeper : sleepers) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, SleepToBoundary, &sleeper) == 0) {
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
    PrintErrors("wake", threads, true, late);
    return 0;
}

// Runs one measurement in a child process; its p99 comes back on a pipe.
double RunChild(const std::function<int()>& run, bool& failed) {
    int fds[2];
    if (pipe(fds) != 0) {
        failed = true;
        return 0;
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
    double p99 = 0;
    const std::size_t at = text.rfind("p99 ");
    if (at != std::string::npos) {
        p99 = std::strtod(text.c_str() + at + 4, nullptr);
        text.erase(at);
    }
    std::fputs(text.c_str(), stderr);
    return p99;
}

}  // namespace

int main() {
    std::string error;
    if (!InVirtualLan(error)) {
        std::fprintf(stderr, "accuracy_bench: %s\n", error.c_str());
        return 1;
    }
    bool failed = false;
    for (const int cards : {0, 100, 1000, 10000}) {
        const auto run = [cards](bool aligned) {
            return [cards, aligned] {
                return cards == 0 ? RunBroadcasts(aligned) : RunPass(cards, aligned);
            };
        };
        const double alignedP99 = RunChild(run(true), failed);
        const double unalignedP99 = RunChild(run(false), failed);
        const char* what = cards == 0 ? "broadcast" : "IP pass";
        std::printf("%-9s %6d cards  p99 |e| unaligned / aligned: %.1f\n", what,
                    cards == 0 ? kBroadcastCards : cards,
                    alignedP99 > 0 ? unalignedP99 / alignedP99 : 0.0);
        if (cards > 0) {
            const double floorP99 = RunChild([cards] { return RunWakeFloor(cards); }, failed);
            std::printf("%-9s %6d cards  p99 |e| aligned / wake floor: %.1f\n", what, cards,
                        floorP99 > 0 ? alignedP99 / floorP99 : 0.0);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
