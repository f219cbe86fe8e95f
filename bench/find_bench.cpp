// Discovery and simulator figures on the virtual LAN; run inside scripts/with-vlan:
//   scripts/with-vlan build/bench/find_bench
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "link/Frame.h"
#include "tests/support/JsonText.h"
#include "tests/support/SimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A socket of the PC side at 10.77.0.1 with a receive buffer for thousands of replies.
int OpenPcSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    const int buffer = 16 * 1024 * 1024;
    // Without SO_BROADCAST the kernel refuses a sendto to INADDR_BROADCAST, which the broadcast
    // query in main uses.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // SO_RCVBUFFORCE may exceed the system's rmem_max limit but needs CAP_NET_ADMIN. The room
    // matters because main sends all its handshakes before Collect reads the first reply, so
    // replies queue here meanwhile.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    // 0 s plus 500000 µs is the 500 ms of silence after which recv fails and Collect stops.
    timeval wait{0, 500000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr("10.77.0.1");
    // The port is left at zero, so the kernel picks a free one; only the source address is fixed.
    bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    return fd;
}

// The address must already be in network byte order, as it goes into the socket address unchanged.
// The frame's payload is the single command byte.
void SendFrame(int fd, std::uint8_t command, std::uint32_t address) {
    FrameBuffer frame;
    const int length = BuildFrame(frame, &command, 1, kPcAddress, kUdpCardAddress);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(5005);
    target.sin_addr.s_addr = address;
    sendto(fd, frame.data(), static_cast<std::size_t>(length), 0,
           reinterpret_cast<sockaddr*>(&target), sizeof target);
}

// Receives until `expected` replies are in or 500 ms pass without one; the count and
// the time of the last reply since start.
std::pair<int, double> Collect(int fd, int expected, Clock::time_point start) {
    int count = 0;
    double last = 0;
    FrameBuffer frame{};
    // Each non-empty datagram counts, whatever it holds or whoever sent it. The closing time-out
    // is not part of the result, since the time is taken only after a successful recv.
    while (count < expected && recv(fd, frame.data(), frame.size(), 0) > 0) {
        ++count;
        last = MsSince(start);
    }
    return {count, last};
}

bool StartSim(SimProcess& sim, const std::string& count) {
    std::string error;
    if (!sim.Start({"--range", "10.78.0.1", count}, error)) {
        std::fprintf(stderr, "find_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main() {
    std::string error;
    if (!InVirtualLan(error)) {
        std::fprintf(stderr, "find_bench: %s\n", error.c_str());
        return 1;
    }
    constexpr int kFindCards = 2000;
    constexpr int kPassCards = 10000;
    constexpr int kRuns = 5;
    {
        // The enclosing block ends this simulator object's life before the second one starts on
        // the same first address.
        SimProcess sim;
        if (!StartSim(sim, std::to_string(kFindCards))) {
            return 1;
        }
        std::vector<double> totals;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = Clock::now();
            const CommandResult result =
                RunCli({"--local-ip", "10.77.0.1", "find", "--json"}, std::chrono::seconds(60));
            totals.push_back(MsSince(start));
            const auto cards = JsonRows(result.out);
            // Output that yields no rows object counts as zero rows and so fails the check below.
            const std::size_t rows = cards ? cards->size() : 0;
            if (result.exitCode != 0 || rows != static_cast<std::size_t>(kFindCards)) {
                std::fprintf(stderr, "find_bench: find listed %ld cards (exit %d)\n",
                             static_cast<long>(rows), result.exitCode);
                return 1;
            }
        }
        // Once sorted, the five totals give the best at the front, the worst at the back and the
        // median at index 5 / 2 = 2.
        std::sort(totals.begin(), totals.end());
        std::printf(
            "lumochron-cli find, %d cards: median %.0f ms, best %.0f ms, worst %.0f ms "
            "(each includes the closing 500 ms of silence)\n",
            kFindCards, totals[kRuns / 2], totals.front(), totals.back());

        const int fd = OpenPcSocket();
        const auto start = Clock::now();
        SendFrame(fd, 0x01, INADDR_BROADCAST);
        const auto [answers, last] = Collect(fd, kFindCards, start);
        std::printf("broadcast query, %d cards: %d answers, the last after %.1f ms\n", kFindCards,
                    answers, last);
        close(fd);
    }
    {
        SimProcess sim;
        if (!StartSim(sim, std::to_string(kPassCards))) {
            return 1;
        }
        const int fd = OpenPcSocket();
        const std::uint32_t first = ntohl(inet_addr("10.78.0.1"));
        const auto start = Clock::now();
        for (int i = 0; i < kPassCards; ++i) {
            SendFrame(fd, 0x00, htonl(first + static_cast<std::uint32_t>(i)));
        }
        // Taken before any reply is read, so this covers sending alone, while Collect measures
        // from the same start and its time includes the sending.
        const double sent = MsSince(start);
        const auto [answers, last] = Collect(fd, kPassCards, start);
        std::printf(
            "unicast handshake pass, %d cards: sent in %.1f ms, %d answers, the last "
            "after %.1f ms\n",
            kPassCards, sent, answers, last);
        close(fd);
    }
    return 0;
}
