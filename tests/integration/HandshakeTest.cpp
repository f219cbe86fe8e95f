#include "tests/integration/LanTest.h"

namespace {

class HandshakeTest : public LanTest {};

struct HandshakeCase {
    const char* mode;
    int exitCode;
    std::size_t handshakes;  // requests the card received
    const char* err;
};

// Three attempts at most, each resent only while no good reply came; a failure says
// why the card was not reached.
TEST_F(HandshakeTest, ExitCodeAttemptsAndReasonByCardBehaviour) {
    const HandshakeCase cases[] = {
        {"ok", 0, 1, ""},
        {"silent", 4, 3, "Connection control card failed: no reply within the attempts\n"},
        {"badcrc", 4, 3, "Connection control card failed: the reply failed its CRC check\n"},
        {"refuse", 4, 1, "Connection control card failed: the card refused the request\n"},
        {"drop:2", 0, 3, ""},
        {"drop:3", 4, 3, "Connection control card failed: no reply within the attempts\n"},
    };
    for (const HandshakeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        sim.Stop();
        ASSERT_TRUE(StartCards({"--card", std::string("10.78.0.9,mode=") + c.mode}));
        const CommandResult result = Cli({"handshake", "10.78.0.9"});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, c.err);
        const std::vector<SimRequest> handshakes = RequestsOf(0, c.handshakes);
        EXPECT_EQ(handshakes.size(), c.handshakes);
        for (const SimRequest& handshake : handshakes) {
            EXPECT_EQ(handshake.card, "10.78.0.9");
            EXPECT_FALSE(handshake.broadcast);
            EXPECT_EQ(handshake.payload, "00");
        }
    }
}

TEST_F(HandshakeTest, NoCardAtTheAddressExits4) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.9"}));
    const CommandResult result = Cli({"handshake", "10.78.0.10"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(sim.Requests().empty());
}

// An address that is no IPv4 address must not reach the socket layer, where it
// would turn into the broadcast address.
TEST_F(HandshakeTest, UsageErrorsExit2AndSendNothing) {
    ASSERT_TRUE(StartCards({"--card", "10.78.0.9"}));
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"handshake"},
                                               {"handshake", "255.255.255.256"},
                                               {"handshake", "card"},
                                               {"handshake", "10.78.0.9", "10.78.0.10"}}) {
        const CommandResult result = Cli(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    }
    EXPECT_TRUE(sim.WaitForRequests(1, std::chrono::milliseconds(200)).empty());
}

}  // namespace
