/*
 * Runs the command-line program as a separate process against simulated cards on a serial line,
 * and checks its exit code, its output and the requests that reached the cards. A test starts a
 * SerialSim with card options, makes sure it has started, and then passes its device path to the
 * program. The last test needs no cards: it offers devices that cannot be used and expects a quick
 * refusal with a reason.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/PortCom.h"
#include "tests/link/PtyPair.h"
#include "tests/support/SimProcess.h"

namespace {

using namespace std::chrono_literals;

// Exit codes of lumochron-cli.
constexpr int kOk = 0;
constexpr int kUsage = 2;
constexpr int kNoConnection = 4;
// Given as soon as one card fails, even when the others succeeded.
constexpr int kCardsFailed = 5;
constexpr int kNoDevice = 6;
constexpr int kDeviceInUse = 7;
constexpr int kNoPermission = 8;

// Starts the simulated cards and keeps them running for as long as the object lives. A constructor
// cannot use ASSERT_TRUE, which returns from the function, so a failed start is recorded in the
// flag, and each test has to assert that before using the device path.
struct SerialSim {
    explicit SerialSim(const std::vector<std::string>& cards) {
        std::string error;
        started = sim.StartSerial(cards, error);
        EXPECT_TRUE(started) << error;
    }
    SimProcess sim;
    bool started = false;
};

TEST(SerialCliTest, Handshake) {
    struct Case {
        const char* name;
        std::vector<std::string> cards;
        std::vector<std::string> options;
        int exitCode;
    };
    // A card works at 57600 unless baud=0 puts it at 9600. The third and fourth rows differ only
    // in --fallback: asked at 9600, the card is reached only when the program may go on to the
    // other rate. Options appear both as two arguments and joined by an equals sign.
    const Case cases[] = {
        {"57600 card", {"--card", "10.78.0.1,addr=1"}, {"--address", "1"}, kOk},
        {"9600 card", {"--card", "10.78.0.1,addr=3,baud=0"}, {"--address=3", "--baud=9600"}, kOk},
        {"57600 card at 9600", {"--card", "10.78.0.1"}, {"--baud", "9600"}, kNoConnection},
        {"57600 card at 9600, fallback",
         {"--card", "10.78.0.1"},
         {"--baud", "9600", "--fallback"},
         kOk},
        {"no card at that address",
         {"--card", "10.78.0.1,addr=1"},
         {"--address", "2"},
         kNoConnection},
        {"refusing card", {"--card", "10.78.0.1,mode=refuse"}, {}, kNoConnection},
    };
    for (const Case& c : cases) {
        // Each case gets a line and cards of its own, which end with the loop body, so nothing
        // carries over to the next case.
        SerialSim serial(c.cards);
        ASSERT_TRUE(serial.started) << c.name;
        std::vector<std::string> arguments = {"handshake", "--serial", serial.sim.DevicePath()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CommandResult result = RunCli(arguments, 30s);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
        if (c.exitCode == kNoConnection) {
            EXPECT_FALSE(result.err.empty()) << c.name;
        }
    }
}

// find --serial asks each card address at both rates and lists those that answer,
// with what their query reports; a silent address is passed over.
TEST(SerialCliTest, FindSearchesTheBusAtBothRates) {
    // Of the four addresses searched, 1 answers at 57600 and 3 at 9600. Address 2 has no card and
    // 4 has a silent one, and neither may show up in the list.
    SerialSim serial({"--card", "10.78.0.1,addr=1", "--card", "10.78.0.3,addr=3,baud=0", "--card",
                      "10.78.0.4,addr=4,mode=silent"});
    ASSERT_TRUE(serial.started);
    const CommandResult json = RunCli({"--lang", "en", "find", "--serial", serial.sim.DevicePath(),
                                       "--addresses", "1-4", "--json"},
                                      60s);
    EXPECT_EQ(json.exitCode, kOk) << json.err;
    // The whole output is compared, so the order of the fields and the indentation are fixed as
    // well.
    EXPECT_EQ(
        json.out,
        "[\n  {\n    \"cardAddress\": 1,\n    \"baud\": 57600,\n    \"type\": 5,\n"
        "    \"description\": \"LM2100-1 Serial+Network\",\n    \"ip\": \"10.78.0.1\"\n  },\n"
        "  {\n    \"cardAddress\": 3,\n    \"baud\": 9600,\n    \"type\": 5,\n"
        "    \"description\": \"LM2100-1 Serial+Network\",\n    \"ip\": \"10.78.0.3\"\n  }\n]\n");
    EXPECT_EQ(json.err, "");  // no progress where standard error is no terminal

    // Searches only the silent card's address: finding nothing has an exit code of its own, apart
    // from a usage error.
    const CommandResult none = RunCli(
        {"--lang", "en", "find", "--serial", serial.sim.DevicePath(), "--addresses", "4"}, 30s);
    EXPECT_EQ(none.exitCode, 3);
    const CommandResult bad = RunCli(
        {"--lang", "en", "find", "--serial", serial.sim.DevicePath(), "--addresses", "5-2"}, 30s);
    EXPECT_EQ(bad.exitCode, kUsage);
    EXPECT_EQ(bad.err, "lumochron-cli: \"5-2\" are no card addresses (FIRST-LAST, 1 to 65535)\n");
}

TEST(SerialCliTest, CorrectEachCardOnTheLine) {
    // Card 2 never answers. Card 4 ignores its first two requests and answers the third, so it
    // still succeeds within the three attempts.
    SerialSim serial({"--card", "10.78.0.1,addr=1", "--card", "10.78.0.2,addr=2,mode=silent",
                      "--card", "10.78.0.3,addr=3", "--card", "10.78.0.4,addr=4,mode=drop:2"});
    ASSERT_TRUE(serial.started);
    const CommandResult result =
        RunCli({"correct", "serial", serial.sim.DevicePath(), "--address", "1,2,3,4"}, 30s);
    EXPECT_EQ(result.exitCode, kCardsFailed) << result.err;
    EXPECT_EQ(result.out,
              "card address 1 succeeded\ncard address 2 failed\ncard address 3 succeeded\n"
              "card address 4 succeeded\n");

    // Three attempts at the silent card, each a set-time body of its own.
    const std::vector<SimRequest> requests = serial.sim.WaitForRequests(1 + 3 + 1 + 3, 2s);
    std::vector<SimRequest> silent;
    for (const SimRequest& request : requests) {
        EXPECT_EQ(request.command, 7) << request.card;
        EXPECT_EQ(request.payload.size(), 18u) << request.card;
        if (request.card == "10.78.0.2") {
            silent.push_back(request);
        }
    }
    ASSERT_EQ(silent.size(), 3u);
    // Two waits lie between the first and the third attempt, so the requests must not follow each
    // other at once.
    EXPECT_GT(silent[2].time - silent[0].time, 0.9);

    const CommandResult allAnswer =
        RunCli({"correct", "serial", serial.sim.DevicePath(), "--address=1,3"}, 30s);
    EXPECT_EQ(allAnswer.exitCode, kOk) << allAnswer.err;
}

TEST(SerialCliTest, DevicesThatCannotServeSayWhyAndExitAtOnce) {
    PtyPair busy;
    CPortCom holder;
    // Keeps the device open in this process until the test ends, so that the program finds it in
    // use.
    ASSERT_TRUE(holder.Open(busy.Path(), 57600, 1));
    PtyPair locked;
    std::vector<std::string> asOther;
    if (geteuid() == 0) {
        // root opens any device: try it as nobody, who may not open root's terminal.
        asOther = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    } else {
        // Without any permission bits even the owner is refused. This would not stop root, hence
        // the other branch.
        ASSERT_EQ(chmod(locked.Path().c_str(), 0), 0);
    }
    struct Case {
        const char* name;
        std::vector<std::string> prefix;
        std::string device;
        int exitCode;
        const char* says;
    };
    // An empty prefix runs the program directly. The two COM numbers lie outside the accepted
    // range, one below and one above it, and count as wrong usage, not as a missing device.
    const Case cases[] = {
        {"no such device", {}, "/dev/lumochron-no-such-device", kNoDevice, "no serial device"},
        {"not a terminal", {}, "/dev/null", kNoDevice, "not a serial device"},
        {"in use", {}, busy.Path(), kDeviceInUse, "in use"},
        {"no permission", asOther, locked.Path(), kNoPermission, "no permission"},
        {"COM number 0", {}, "COM0", kUsage, "COM"},
        {"COM number 1025", {}, "com1025", kUsage, "COM"},
    };
    for (const Case& c : cases) {
        for (const bool correct : {false, true}) {
            std::vector<std::string> command = c.prefix;
            command.push_back(CliProgram());
            const std::vector<std::string> verb =
                correct ? std::vector<std::string>{"correct", "serial", c.device, "--address", "1"}
                        : std::vector<std::string>{"handshake", "--serial", c.device};
            command.insert(command.end(), verb.begin(), verb.end());
            const auto start = std::chrono::steady_clock::now();
            const CommandResult result = RunCommand(command, 30s);
            EXPECT_EQ(result.exitCode, c.exitCode) << c.name << " " << verb[0] << "\n"
                                                   << result.err;
            EXPECT_NE(result.err.find(c.says), std::string::npos) << c.name << "\n" << result.err;
            // Exactly one line is expected, so the reason must not be repeated or followed by
            // further messages.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name;
            // Far below the 30 seconds the command is allowed: a device that cannot be used has to
            // be refused before the program starts waiting for a card.
            EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
        }
    }
}

}  // namespace
