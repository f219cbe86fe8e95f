/*
 * Runs the command-line program with mistakes in its global arguments and checks exit code,
 * standard error and standard output against one table, starting no simulated cards.
 */
#include "tests/integration/LanTest.h"

namespace {

struct GlobalUsageCase {
    std::vector<std::string> arguments;
    const char* message;  // what the one line must say
};

// Mistakes before the verb exit 2 with one line that names the mistake.
TEST(CliTest, GlobalUsageErrorsExit2WithOneLine) {
    // --verbose and --json fail here because no verb precedes them; after correct ip, for example,
    // --verbose is accepted.
    const GlobalUsageCase cases[] = {
        {{}, "no verb given"},
        {{"--lang"}, "--lang: 1 required en|zh missing"},
        {{"--lang", "fr", "find"}, "--lang: fr not in {en,zh}"},
        {{"--local-ip", "pc", "find"}, "--local-ip: pc is not an IPv4 address"},
        {{"--verbose", "find"}, "not expected: --verbose"},
        {{"--verbose"}, "not expected: --verbose"},
        {{"--json"}, "not expected: --json"},
        {{"list"}, "not expected: list"},
    };
    for (const GlobalUsageCase& c : cases) {
        const CommandResult result = RunCli(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
        // A substring match, so the single line may carry other text around the message.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.message;
    }
}

}  // namespace
