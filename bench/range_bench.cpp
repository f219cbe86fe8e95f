// The range search on the virtual LAN, through lumochron-cli as a user runs it; run
// inside scripts/with-vlan:
//   scripts/with-vlan build/bench/range_bench
// 100 cards behind the router that no broadcast reaches, in a /22 and in a /16: how
// long find --range takes, how many cards it finds, the query rate it kept (against
// the one set) and the most memory the program held, for the two sizes side by side.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/JsonText.h"
#include "tests/support/SimProcess.h"

namespace {

struct Figures {
    double seconds = 0;
    std::size_t cards = 0;
    long maxRssKb = 0;
};

// One find --range in a process of its own; the largest resident set of the
// program (the children's figure only grows, so each run is a child of its own).
Figures Find(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const auto start = std::chrono::steady_clock::now();
        const CommandResult result = RunCli(arguments, std::chrono::seconds(300));
        Figures figures;
        figures.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.cards = JsonRows(result.out).value_or(std::vector<JsonRow>{}).size();
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        figures.maxRssKb = usage.ru_maxrss;
        (void)!write(pipeFds[1], &figures, sizeof figures);
        _exit(result.exitCode == 0 ? 0 : 1);
    }
    close(pipeFds[1]);
    Figures figures;
    (void)!read(pipeFds[0], &figures, sizeof figures);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return figures;
}

}  // namespace

int main() {
    SimProcess sim;
    std::string error;
    if (!sim.Start({"--range", "10.78.4.1", "50,broadcast=no", "--range", "10.78.7.200",
                    "50,broadcast=no"},
                   error)) {
        std::fprintf(stderr, "range_bench: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::string> base = {"--local-ip",           "10.77.0.1", "--config",
                                           "/nonexistent/Set.ini", "find",      "--json",
                                           "--no-broadcast"};
    std::printf("%-34s %8s %6s %10s %10s\n", "search", "seconds", "cards", "queries/s",
                "max RSS kB");
    struct Run {
        const char* name;
        const char* range;
        int rate;
        double addresses;
    };
    const Run runs[] = {{"/22, default rate 1000", "10.78.4.0/22", 1000, 1022},
                        {"/16, --rate 5000", "10.78.0.0/16", 5000, 65534}};
    double rss[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(),
                         {"--range", runs[i].range, "--rate", std::to_string(runs[i].rate)});
        const Figures figures = Find(arguments);
        // Every silent address is asked twice; the cards once.
        const double queries = 2 * runs[i].addresses - 100;
        std::printf("%-34s %8.2f %6zu %10.0f %10ld\n", runs[i].name, figures.seconds, figures.cards,
                    queries / figures.seconds, figures.maxRssKb);
        rss[i] = static_cast<double>(figures.maxRssKb);
    }
    std::printf("memory /16 : /22 = %.2f (64 times the addresses)\n", rss[1] / rss[0]);
    return 0;
}
