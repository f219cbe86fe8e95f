// correct serial over one line of 32 simulated cards: a pseudo-terminal, no network.
//   build/bench/serial_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"

namespace {

constexpr int kCards = 32;
constexpr double kSilentFloorSeconds = 3 * 0.5;  // three attempts of half a second each

// Seconds for lumochron-cli correct serial over the cards, with those card
// addresses silent; a negative figure when the run did not end as it should.
double TimeCorrection(const std::vector<int>& silent) {
    std::vector<std::string> cards;
    std::string addresses;
    for (int address = 1; address <= kCards; ++address) {
        const bool quiet = std::find(silent.begin(), silent.end(), address) != silent.end();
        cards.push_back("--card");
        cards.push_back("10.78.0." + std::to_string(address) + ",addr=" + std::to_string(address) +
                        (quiet ? ",mode=silent" : ""));
        addresses += (address == 1 ? "" : ",") + std::to_string(address);
    }
    SimProcess sim;
    std::string error;
    if (!sim.StartSerial(cards, error)) {
        std::fprintf(stderr, "serial_bench: %s\n", error.c_str());
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = RunCli(
        {"correct", "serial", sim.DevicePath(), "--address", addresses}, std::chrono::seconds(120));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int expected = silent.empty() ? 0 : 5;
    if (result.exitCode != expected) {
        std::fprintf(stderr, "serial_bench: exit %d: %s\n", result.exitCode, result.err.c_str());
        return -1;
    }
    return seconds;
}

}  // namespace

int main() {
    const double all = TimeCorrection({});
    const std::vector<int> silent = {5, 13, 21, 29};
    const double someSilent = TimeCorrection(silent);
    if (all < 0 || someSilent < 0) {
        return 1;
    }
    const double floor = kSilentFloorSeconds * static_cast<double>(silent.size());
    std::printf("correct serial, %d cards all answering: %.3f s (%.1f ms a card)\n", kCards, all,
                all * 1000 / kCards);
    std::printf("correct serial, %d cards, %zu silent: %.3f s (floor %.1f s, %.2f x the floor)\n",
                kCards, silent.size(), someSilent, floor, someSilent / floor);
    return 0;
}
