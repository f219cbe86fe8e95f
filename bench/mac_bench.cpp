// Discovery with MAC cells on the virtual LAN whose cards share the PC's subnet; run
// inside scripts/with-vlan --same-subnet:
//   scripts/with-vlan --same-subnet build/bench/mac_bench
// 1,000 cards on the PC's subnet, whose hardware addresses the PC has to resolve, and
// 100 behind the router, which cannot be resolved. Prints, for a first search (empty
// neighbour table) and a second one: the time from the query to the last row, the part
// of it spent on the MAC cells after the search, and the rows with a MAC.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "discovery/FoundCard.h"
#include "link/LedCard.h"
#include "link/PortUDP.h"
#include "tests/support/SimProcess.h"

namespace {

using Steady = std::chrono::steady_clock;

double MsBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main() {
    std::string error;
    if (!InVirtualLan(error)) {
        std::fprintf(stderr, "mac_bench: %s\n", error.c_str());
        return 1;
    }
    SimProcess sim;
    if (!sim.Start({"--range", "10.77.128.1", "1000", "--range", "10.78.0.1", "100"}, error)) {
        std::fprintf(stderr, "mac_bench: %s\n", error.c_str());
        return 1;
    }
    for (const char* run : {"first search", "second search"}) {
        const auto start = Steady::now();
        std::vector<CardNetInfo> found;
        CLedCard card;
        if (!card.OpenNet(nullptr, kCardUdpPort, false, true) || !card.FindCards(found)) {
            std::fprintf(stderr, "mac_bench: the search failed\n");
            return 1;
        }
        card.Close();
        // FindCards ends one receive time-out (500 ms) after the last answer.
        const auto searched = Steady::now();
        const std::vector<FoundCard> rows = ResolveFoundCards(found);
        const auto done = Steady::now();
        int withMac = 0;
        for (const FoundCard& row : rows) {
            withMac += row.mac.empty() ? 0 : 1;
        }
        std::printf(
            "%s: %zu rows, %d with a MAC; query to last row %.0f ms, of which MAC cells %.0f ms "
            "after the search (target: at most 300 ms for the cards on the subnet, 500 ms in "
            "all)\n",
            run, rows.size(), withMac, MsBetween(start, done), MsBetween(searched, done));
    }
    return 0;
}
