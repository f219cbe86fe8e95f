// One IP correction pass over N simulated cards (N = 100, 1,000, 10,000), first with
// every card answering, then with one card in ten silent. Each run is a child
// process of its own, so that its peak RSS (getrusage ru_maxrss) is the pass's.
// Prints the pass time (start of the pass to the last result handled), the counts,
// the peak RSS, with silent cards the ratio to the 1.5 s floor that three attempts of
// 500 ms set, and how long the owner's thread spent starting the workers and
// handling the results. Runs inside scripts/with-vlan:
//
//   scripts/with-vlan build/bench/pass_bench [CARDS SILENT]
//
// With two numbers it runs that one pass in its own process, for a profiler.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "correction/IpPass.h"
#include "tests/support/SimProcess.h"

namespace {

using namespace std::chrono_literals;

constexpr double kSilentFloorSeconds = 1.5;

std::string Address(int base, int index) {
    const int host = base + index;
    return "10.78." + std::to_string(host / 256) + "." + std::to_string(host % 256);
}

// Answering cards from 10.78.0.1, silent ones from 10.78.160.0.
constexpr int kAnsweringBase = 1;
constexpr int kSilentBase = 160 * 256;

int RunOnce(int cards, int silent) {
    rlimit files{65536, 65536};
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int answering = cards - silent;
    std::vector<std::string> arguments = {"--range", Address(kAnsweringBase, 0),
                                          std::to_string(answering)};
    if (silent > 0) {
        arguments.insert(arguments.end(), {"--range", Address(kSilentBase, 0),
                                           std::to_string(silent) + ",mode=silent"});
    }
    SimProcess sim;
    std::string error;
    if (!sim.Start(arguments, error)) {
        std::fprintf(stderr, "pass_bench: %s\n", error.c_str());
        return 1;
    }

    char pattern[] = "/tmp/pass-bench-XXXXXX";
    const std::filesystem::path directory = mkdtemp(pattern);
    {
        std::ofstream file(directory / "Set.ini");
        file << "[INIT]\nnCount=" << cards << "\n";
        for (int i = 0; i < cards; ++i) {
            const std::string address =
                i < answering ? Address(kAnsweringBase, i) : Address(kSilentBase, i - answering);
            file << "[Screen" << i + 1 << "]\nIpAddress=" << address << "\n";
        }
    }
    CardStore store((directory / "Set.ini").string());
    if (store.LoadCardList() || static_cast<int>(store.Count()) != cards) {
        std::fprintf(stderr, "pass_bench: the card list did not load\n");
        return 1;
    }

    IpPass pass(store, {});
    const auto start = std::chrono::steady_clock::now();
    pass.StartIpPass();
    const double launch =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double handling = 0;
    while (pass.PassUnderWay()) {
        if (const std::optional<CorrectResult> result = pass.Results().WaitTake(10s)) {
            const auto handled = std::chrono::steady_clock::now();
            pass.OnCorrectResult(*result);
            handling +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - handled).count();
        } else {
            std::fprintf(stderr, "pass_bench: no result for 10 s\n");
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("%6d cards %5d silent  pass %.3f s  succeeded %5zu  failed %5zu  peak RSS %6.1f MB",
                cards, silent, seconds, pass.Status().Succeeded().size(),
                pass.Status().Failed().size(), usage.ru_maxrss / 1024.0);
    if (silent > 0) {
        std::printf("  ratio to %.1f s floor %.3f", kSilentFloorSeconds,
                    seconds / kSilentFloorSeconds);
    }
    std::printf("  start %.3f s  handling %.3f s\n", launch, handling);
    std::fflush(stdout);
    std::filesystem::remove_all(directory);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!InVirtualLan(error)) {
        std::fprintf(stderr, "pass_bench: %s\n", error.c_str());
        return 1;
    }
    if (argc == 3) {
        return RunOnce(std::atoi(argv[1]), std::atoi(argv[2]));
    }
    int status = 0;
    for (const int silentOfTen : {0, 1}) {
        for (const int cards : {100, 1000, 10000}) {
            const pid_t child = fork();
            if (child == 0) {
                _exit(RunOnce(cards, cards / 10 * silentOfTen));
            }
            int childStatus = 0;
            waitpid(child, &childStatus, 0);
            if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
                status = 1;
            }
        }
    }
    return status;
}
