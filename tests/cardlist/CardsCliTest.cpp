#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cardlist/TempDir.h"

namespace {

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

class CardsCliTest : public testing::Test {
protected:
    // Runs lumochron-cli --lang en --config FILE ARGS... with that standard input and
    // collects what it printed.
    Outcome Run(std::vector<std::string> args, const char* lang = "en",
                const std::string& input = "") {
        args.insert(args.begin(), {LUMOCHRON_CLI, "--lang", lang, "--config", path});
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const std::string outPath = dir.File("out.txt");
        const std::string errPath = dir.File("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string inPath = dir.File("in.txt");
        WriteBytes(inPath, input);
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, LUMOCHRON_CLI, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outPath),
                ReadBytes(errPath)};
    }

    TempDir dir;
    std::string path = dir.File("Set.ini");
};

struct Step {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // the whole of standard error
};

TEST_F(CardsCliTest, AddRemoveAndModifyWithTheDialogsChecks) {
    const std::vector<Step> steps = {
        {{"cards", "add", "192.168.1.10"}, 0, ""},
        {{"cards", "add", "192.168.1.11", "--model", "lm3100-1/2/3/4/5", "--port", "6000"}, 0, ""},
        {{"cards", "add", "192.168.1.10", "--model", "LM2200"},
         1,
         "The IP has a control card to use\n"},
        {{"cards", "add", "192.168.001.010", "--model", "33"}, 0, ""},  // texts differ
        {{"cards", "add", "10.0.0.1", "--port", "0"}, 1, "Please input Port\n"},
        {{"cards", "add", "10.0.0.300", "--port", ""}, 1, "Please input Port\n"},
        {{"cards", "add", "10.0.0.300"}, 1, "IP address error\n"},
        {{"cards", "add", "192.168.100.2555", "--port", "70000"}, 1, "IP address error\n"},
        {{"cards", "add", "192.168.100.255", "--port", "70000"}, 0, ""},
        {{"cards", "add", "10.0.0.2", "--model", "LM9900"}, 2, ""},
        {{"cards", "modify", "0", "--ip", "192.168.1.11"}, 0, ""},  // no duplicate check
        {{"cards", "modify", "1", "--port", "abc"}, 1, "Please input Port\n"},
        {{"cards", "modify", "1", "--ip", "1.2.3"}, 1, "IP address error\n"},
        {{"cards", "remove", "2"}, 0, ""},
        {{"cards", "remove", "3"}, 1, ""},
        {{"cards", "remove", "x"}, 2, ""},
    };
    for (const Step& step : steps) {
        std::string command;
        for (const std::string& arg : step.args) {
            command += arg + " ";
        }
        Outcome outcome = Run(step.args);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << command << "\n" << outcome.err;
        if (step.exitCode == 2 || (step.exitCode == 1 && step.err.empty())) {
            EXPECT_TRUE(outcome.err.starts_with("lumochron-cli: ")) << command << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << command;
        } else {
            EXPECT_EQ(outcome.err, step.err) << command;
        }
        EXPECT_EQ(outcome.out, "") << command;
    }

    Outcome list = Run({"cards", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out,
              "Index  Type    IP address       Port\n"
              "0      LM2100  192.168.1.11     5005\n"
              "1      LM3100  192.168.1.11     6000\n"
              "2      LM2100  192.168.100.255  70000\n");
}

TEST_F(CardsCliTest, ModifyGivesACardOfNoFamilyTheFirstModel) {
    WriteBytes(path, "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\nNetPort=5005\r\n");
    EXPECT_EQ(Run({"cards", "list"}).out,
              "Index  Type  IP address  Port\n"
              "0            10.0.0.1    5005\n");
    EXPECT_EQ(Run({"cards", "modify", "0"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(path),
              "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\nNetPort=5005\r\n"
              "CardType=21\r\nCommunicationMode=1\r\n");
}

// Scripts can tell a file that failed to load: every cards verb exits 1 after the
// message, also one that did its work.
TEST_F(CardsCliTest, LoadFailureIsReportedAndEveryVerbExitsOne) {
    const std::string bad =
        "[INIT]\r\nnCount=2\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\n[Screen2]\r\nIpAddress=300.1.1."
        "1\r\n";
    const std::string message = "Failed to load, configuration file information error300.1.1.1\n";
    WriteBytes(path, bad);
    Outcome list = Run({"cards", "list"});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.err, message + "The file is kept as " + path + ".bak before it is changed.\n");
    EXPECT_EQ(list.out, "Index  Type  IP address  Port\n");
    EXPECT_EQ(ReadBytes(path), bad);

    for (const std::vector<std::string>& verb :
         {std::vector<std::string>{"cards", "remove", "0"}, {"cards", "modify", "0"}}) {
        EXPECT_EQ(Run(verb).exitCode, 1) << verb[1];
        EXPECT_EQ(ReadBytes(path), bad) << verb[1];
    }

    Outcome add = Run({"cards", "add", "10.0.0.5"});
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_EQ(add.err, message + "The file is kept as " + path + ".bak before it is changed.\n");
    EXPECT_EQ(ReadBytes(path + ".bak"), bad);
    EXPECT_EQ(Run({"cards", "list"}).out,
              "Index  Type    IP address  Port\n"
              "0      LM2100  10.0.0.5    5005\n");
}

TEST_F(CardsCliTest, ChineseTitlesStayAligned) {
    ASSERT_EQ(Run({"cards", "add", "10.0.0.1"}).exitCode, 0);
    Outcome list = Run({"cards", "list"}, "zh");
    EXPECT_EQ(list.out,
              "序号  控制卡型号  IP地址    端口号\n"
              "0     LM2100      10.0.0.1  5005\n");
}

TEST_F(CardsCliTest, ImportReadsStandardInput) {
    const Outcome added = Run({"cards", "import", "-"}, "en", "ip,model\n10.0.0.1,LM3100\n");
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "added 1, skipped 0 duplicates\n");

    const Outcome refused =
        Run({"cards", "import", "-"}, "en", "[\n {\"ip\": \"10.0.0.2\", \"port\": 0}\n]\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "standard input: line 2: Please input Port\n"
              "Nothing was imported: 1 refused (--skip-bad imports the other cards).\n");
    EXPECT_EQ(Run({"cards", "export"}).out, "ip,model,port\n10.0.0.1,LM3100,5005\n");
}

TEST_F(CardsCliTest, UsageErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"cards"},
             {"cards", "list", "extra"},
             {"cards", "list", "--port", "5"},
             {"cards", "add"},
             {"cards", "add", "10.0.0.1", "--ip", "10.0.0.2"},
             {"cards", "add", "10.0.0.1", "--port"},
             {"cards", "add", "10.0.0.1", "--port", "99999999999"},
             {"cards", "remove"},
             {"cards", "remove", "-1"},
             {"cards", "modify", "0", "--colour", "red"},
             {"cards", "rename"}}) {
        Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 2) << args.back();
        EXPECT_TRUE(outcome.err.starts_with("lumochron-cli: ")) << outcome.err;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
