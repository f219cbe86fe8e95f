#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/FileDescriptor.h"
#include "sim/RequestLog.h"
#include "sim/SerialBus.h"
#include "sim/SimCard.h"
#include "sim/Simulator.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kDescription =
    R"(Simulates LED display control cards on this host: each card answers the
handshake (00), the query (01, also by broadcast), set-network (03; the card then
answers at its new address and port) and set-time (07; no reply to a broadcast)
at its own IPv4 address and UDP port.

With --serial the cards share one serial line instead, as on an RS-485 bus: a
pseudo-terminal whose device path is printed first, on a line of its own. Each card
takes the frames addressed to its card address (addr=) while the line runs at its
rate (baud=), and answers as on the network.)";

constexpr const char* kFooter =
    R"(Cards: any number of --card and --range, in any mix; cards answer a broadcast in
the order they are given. Keys:
  type=CODE     card type code, decimal or 0x hex (default 0x0005)
  port=N        UDP port (default 5005)
  mask=A        subnet mask (default 255.255.255.0)
  gateway=A     gateway (default the first three parts of the IP with .1)
  addr=N        card address (default 1)
  baud=N        baud flag, 0 = 9600, other = 57600 (default 1)
  mode=M        ok (default), silent (never answers), refuse (status 01 in
                every reply), drop:K (ignores its first K requests, then
                answers), or one of the replies no sound card sends:
                badcrc (a corrupted CRC), truncated (without CRC and end
                marker), len-ffff (length field 0xFFFF), 64k (padded to the
                largest datagram, 65507 bytes), only-ac (1048 bytes of 0xAC),
                flood (each reply 100,000 times, up to 20,000 a second; once
                on a serial line), junk-first (the reply with a corrupted CRC,
                then the sound one; on the network), junk-flood (the reply
                with a corrupted CRC, as often as flood sends it)
  twin=yes      another card shares the address: each reply goes out twice
  mac=HEX       its hardware address (02:4c:0a:4e:00:01), in place of the one
                made from its address
  broadcast=no  take no broadcast, as a card behind a router: it answers only
                what is sent to its address (default yes)
  arpdelay=MS   answer each request for its hardware address (ARP) only MS
                milliseconds later (default 0), as a card that wakes its network
                slowly; a PC that sends to it meanwhile holds the datagrams back
  replyto=A     send replies to address A (for instance the broadcast address
                10.77.0.255) and the sender's port, not to the sender
  replyfrom=A   send replies from address A (which must be local to this host)
                in place of the card's own, as another host could
  replyport=N   send replies from UDP port N in place of the card's own

The request log has one JSON object a line, flushed at once:
  {"t":1718000000.123456,"card":"10.78.0.1","broadcast":false,"cmd":7,
   "payload":"072024051713450906","time":"2024-05-17 13:45:09","weekday":6,
   "error_ms":-3.25}
("time", "weekday" and "error_ms" for set-time only; "error_ms" is the decoded time,
as local time of this host, less the arrival time; a datagram that is no valid
frame logs "cmd":null,"error":"bad frame","bytes":N)

On the network the card addresses must be local to this host (for example a route
"local 10.78.0.0/16 dev lo"). Each card has a hardware address of its own: 02:4c
and the four parts of the address it starts at (10.77.128.3: 02:4c:0a:4d:80:03),
kept when set-network moves it. With the right to a packet socket (root or
CAP_NET_RAW) the simulator answers ARP for a card's address with it, and takes in
the datagrams sent to it, on every interface where the system does not answer for
that address itself (its arp_ignore is not 0 and the address is not configured on
it; scripts/with-vlan sets the cards' link up so); elsewhere the cards show the
interface's hardware address.

Exit codes: 0 done, 1 failure, 2 usage error.)";

// A --duration: a positive number of seconds, at most 10^7.
std::string DurationProblem(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc() || stop != end || !(seconds > 0) || seconds > 1e7) {
        return "takes a positive number of seconds";
    }
    return "";
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "lumochron-sim: %s\n", message.c_str());
    return kExitUsage;
}

bool WriteReadyFile(const std::string& path) {
    const std::string partial = path + ".part";
    {
        std::ofstream file(partial, std::ios::trunc);
        file << getpid() << "\n";
        if (!file.flush()) {
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string logPath;
    std::string readyPath;
    std::optional<double> duration;
    std::vector<SimCard> cards;
    bool serial = false;

    CLI::App app(kDescription, "lumochron-sim");
    app.add_option("--log", logPath, "one JSON line per request a card received (see below)")
        ->type_name("FILE");
    app.add_option("--ready", readyPath,
                   "written (with the process id) once the cards can be reached")
        ->type_name("FILE");
    app.add_flag("--serial", serial,
                 "serve the cards on a serial line of their own (a pseudo-terminal) and\n"
                 "print its device path");
    app.add_option("--duration", duration,
                   "end after that many seconds (default: run until SIGTERM or SIGINT)")
        ->type_name("SECONDS")
        ->check(CLI::Validator(DurationProblem, ""));
    // Each --card and --range adds its cards as it is read, keeping their order.
    const auto addCards = [&cards](const std::string& kind) {
        return [&cards, kind](const std::vector<std::string>& texts) {
            std::string error;
            std::optional<std::vector<SimCard>> parsed = ParseCardOption(kind, texts, error);
            if (!parsed) {
                throw CLI::ValidationError("--" + kind + " " + texts.back(), error);
            }
            cards.insert(cards.end(), parsed->begin(), parsed->end());
        };
    };
    app.add_option_function<std::vector<std::string>>("--card", addCards("card"), "one card")
        ->type_name("IP[,key=value...]")
        ->expected(1)
        ->trigger_on_parse();
    app.add_option_function<std::vector<std::string>>(
           "--range", addCards("range"),
           "COUNT[,key=value...] after it: COUNT cards at consecutive addresses")
        ->type_name("FIRST-IP")
        ->expected(2)
        ->trigger_on_parse();
    app.set_version_flag("--version", "lumochron-sim " LUMO_VERSION);
    app.footer(kFooter);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {  // --help, --version
            return app.exit(error);
        }
        return Usage(error.what());
    }
    if (cards.empty()) {
        return Usage("no card given (see --help)");
    }
    if (std::string error;
        !CheckDistinct(cards, error) || (serial && !CheckDistinctCardAddresses(cards, error))) {
        return Usage(error);
    }

    // SIGTERM and SIGINT end the event loop through a signalfd.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const FileDescriptor signalFd(signalfd(-1, &stopSignals, SFD_CLOEXEC));
    if (signalFd.Get() < 0) {
        std::perror("lumochron-sim: signalfd");
        return kExitFailure;
    }

    RequestLog log;
    if (!logPath.empty() && !log.Open(logPath)) {
        std::fprintf(stderr, "lumochron-sim: cannot write %s\n", logPath.c_str());
        return kExitFailure;
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (duration) {
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(*duration));
    }
    const auto ready = [&readyPath] {
        if (!readyPath.empty() && !WriteReadyFile(readyPath)) {
            std::fprintf(stderr, "lumochron-sim: cannot write %s\n", readyPath.c_str());
            return false;
        }
        return true;
    };
    std::string error;
    if (serial) {
        SerialBus bus(std::move(cards), log);
        if (!bus.Open(error)) {
            std::fprintf(stderr, "lumochron-sim: %s\n", error.c_str());
            return kExitFailure;
        }
        std::printf("%s\n", bus.DevicePath().c_str());
        std::fflush(stdout);
        if (!ready()) {
            return kExitFailure;
        }
        if (!bus.Run(signalFd.Get(), deadline)) {
            std::perror("lumochron-sim: serial line");
            return kExitFailure;
        }
    } else {
        CardSimulator simulator(std::move(cards), log);
        if (!simulator.Bind(error)) {
            std::fprintf(stderr, "lumochron-sim: %s\n", error.c_str());
            return kExitFailure;
        }
        if (!ready()) {
            return kExitFailure;
        }
        if (!simulator.Run(signalFd.Get(), deadline)) {
            std::perror("lumochron-sim: event loop");
            return kExitFailure;
        }
    }
    return kExitOk;
}
