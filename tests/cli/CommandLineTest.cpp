/*
 * Runs the command line inside the test process and checks the exit code, standard output and
 * standard error of each run. The tests go from help and usage mistakes to settings that are
 * refused, settings files that are missing and the report on a running service. Runs that touch
 * cards are pointed at a temporary directory, by option or by environment variable. Several runs
 * in one test often share a settings file, so their order counts: a card added first is what a
 * later change, list or refusal works on. Environment changes reach the whole process and are
 * therefore undone at the end of their scope.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Process.h"
#include "cli/CliContext.h"
#include "cli/RunState.h"
#include "tests/cardlist/TempDir.h"
#include "tests/cli/CliRun.h"
#include "tests/support/Environment.h"

namespace {

// Help wins over missing arguments: handshake alone is refused for want of an IP, yet with --help
// it exits 0. The text goes to standard output and standard error stays empty. The short form -h
// is tried once, on cards list.
TEST(CommandLineTest, EveryVerbAndActionHasHelp) {
    const std::vector<std::vector<std::string>> helps = {
        {"--help"},
        {"find", "--help"},
        {"handshake", "--help"},
        {"set-net", "--help"},
        {"correct", "--help"},
        {"correct", "broadcast", "--help"},
        {"correct", "ip", "--help"},
        {"run", "--help"},
        {"status", "--help"},
        {"cards", "--help"},
        {"cards", "add", "--help"},
        {"cards", "modify", "--help"},
        {"cards", "remove", "--help"},
        {"cards", "list", "-h"},
        {"cards", "import", "--help"},
        {"cards", "export", "--help"},
    };
    for (const auto& words : helps) {
        SCOPED_TRACE(words.front() + " " + words.back());
        const CliRun run = RunCli(words);
        EXPECT_EQ(run.exitCode, kExitOk);
        EXPECT_NE(run.out.find("Usage: lumochron-cli"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // The general help has to name each verb and the exit codes. The list is kept by hand, so a
    // new verb needs an entry here as well as in the table above.
    const std::string top = RunCli({"--help"}).out;
    for (const char* verb :
         {"find", "handshake", "set-net", "correct", "run", "status", "cards", "exit codes"}) {
        EXPECT_NE(top.find(verb), std::string::npos) << verb;
    }
}

TEST(CommandLineTest, VersionGoesToStandardOutput) {
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.exitCode, kExitOk);
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the program's name. The version behind it is left open.
    EXPECT_EQ(run.out.rfind("lumochron-cli ", 0), 0U) << run.out;
    EXPECT_EQ(run.err, "");
}

// words leaves out the program's name and the --config that the loop adds; message is a part to be
// found in the error, not the whole of it.
struct UsageCase {
    std::vector<std::string> words;
    const char* message;  // what the one line names
};

// Mistakes exit 2 with one line that names them, and run nothing.
TEST(CommandLineTest, UsageErrorsNameTheMistake) {
    // The COM cases walk round the allowed range: COM0 and COM1025 lie just outside it, and the
    // long rows of nines exceed 32 bits and a signed 64-bit number. Those must get the same
    // refusal and not wrap round to a valid port. Likewise 0x1FFFF is above 0xFFFF, and 70000 is
    // above the highest port, 65535. For cards, an index may be followed only by an address, so "1
    // 2" is a mistake.
    const UsageCase cases[] = {
        {{}, "no verb given"},
        {{"--config"}, "--config"},
        {{"--lang=fr", "cards", "list"}, "fr not in {en,zh}"},
        {{"handshake"}, "IP is required"},
        {{"handshake", "10.0.0"}, "10.0.0 is not an IPv4 address"},
        {{"handshake", "10.0.0.1", "10.0.0.2"}, "10.0.0.2"},
        {{"set-net", "10.0.0.1", "--type=0x1FFFF"}, "--type: takes a type code from 0 to 0xFFFF"},
        {{"correct"}, "correct takes broadcast, ip or serial"},
        {{"handshake", "10.0.0.1", "--serial", "/dev/ttyS0"}, "IP excludes --serial"},
        {{"handshake", "--address", "3"}, "--address requires --serial"},
        {{"handshake", "--serial", "COM1", "--baud", "4800"}, "4800"},
        {{"correct", "serial", "COM1025", "--address", "1"},
         "COM1025: COM numbers run from COM1 to COM1024"},
        {{"correct", "serial", "COM99999999999999", "--address", "1"},
         "COM99999999999999: COM numbers run from COM1 to COM1024"},
        {{"handshake", "--serial", "com99999999999999999999"},
         "com99999999999999999999: COM numbers run from COM1 to COM1024"},
        {{"handshake", "--serial", "COM0"}, "COM0: COM numbers run from COM1 to COM1024"},
        {{"handshake", "--serial", "COM-3"}, "COM-3: COM numbers run from COM1 to COM1024"},
        {{"correct", "serial", "COM1"}, "--address is required"},
        {{"correct", "serial", "COM1", "--address", "1,70000"}, "70000"},
        {{"cards"}, "cards takes list, add, remove, modify, import or export"},
        {{"correct", "now"}, "now"},
        {{"cards", "rename"}, "rename"},
        {{"run", "now"}, "now"},
        {{"run", "--no-align=maybe"}, "--no-align"},
        {{"status", "now"}, "now"},
        {{"status", "--system", "--user"}, "--system excludes --user"},
        {{"correct", "ip", "--json", "--verbose"}, "--verbose excludes --json"},
        {{"cards", "add", "10.0.0.1", "--model=LM9900"}, "unknown model \"LM9900\""},
        {{"cards", "remove", "-1"},
         "\"-1\" is neither a card's index in cards list nor its address (A or A:PORT)"},
        {{"cards", "modify", "1st"}, "\"1st\" is neither a card's index"},
        {{"cards", "remove", "10.0.0.300"}, "\"10.0.0.300\" is neither a card's index"},
        {{"cards", "remove", "10.0.0.1:5005x"}, "the port \"5005x\" is not a number"},
        {{"cards", "remove", "10.0.0.1:70000"}, "the port 70000 is out of range"},
        {{"cards", "remove", "10.0.0.1", "10.0.0.2"},
         "\"10.0.0.2\": after an index comes the address the card must have"},
        {{"cards", "modify", "1", "2"}, "\"2\": after an index comes the address"},
        {{"cards", "remove", "1", "10.0.0.2", "10.0.0.3"}, "CARD"},
        {{"cards", "modify", "10.0.0.1", "--model", "LM9900"}, "unknown model \"LM9900\""},
        {{"cards", "import"}, "FILE is required"},
        {{"cards", "import", "a.csv", "b.csv"}, "b.csv"},
        {{"cards", "export", "--json", "--csv"}, "--json excludes --csv"},
        {{"cards", "export", "--skip-bad"}, "--skip-bad"},
    };
    TempDir dir;
    for (const UsageCase& c : cases) {
        // Names a settings file in the temporary directory, so a mistaken command that did run
        // would write there, where the check after the loop finds it.
        std::vector<std::string> words = {"--config", dir.File("Set.ini")};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The first case runs with no words at all, not even --config.
        const CliRun run = RunCli(c.words.empty() ? c.words : words);
        EXPECT_EQ(run.exitCode, kExitUsage) << c.message;
        EXPECT_EQ(run.err.rfind("lumochron-cli: ", 0), 0u) << run.err;
        // Exactly one newline, together with the prefix checked above, means one message on one
        // line and no usage text after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Checked once for all cases, as they share the directory. A failure here therefore does not
    // say which case created the file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("Set.ini")));
}

// A value may follow its option as the next word or after "=".
TEST(CommandLineTest, OptionValuesWithOrWithoutEquals) {
    // The three runs build on each other: two cards are added, then the one at index 1 gets a new
    // address. The list at the end shows that its model and port were kept.
    TempDir dir;
    const std::string config = dir.File("Set.ini");
    EXPECT_EQ(RunCli({"--config=" + config, "--lang", "en", "cards", "add", "10.0.0.1",
                      "--port=6000", "--model=LM3100"})
                  .exitCode,
              kExitOk);
    // The model may also be given as its number: 32 comes out as LM3200 in the list.
    EXPECT_EQ(RunCli({"--config", config, "--lang=en", "cards", "add", "10.0.0.2", "--port", "6001",
                      "--model", "32"})
                  .exitCode,
              kExitOk);
    EXPECT_EQ(RunCli({"--config", config, "cards", "modify", "1", "--ip=10.0.0.3"}).exitCode,
              kExitOk);
    const CliRun list = RunCli({"--config", config, "--lang", "en", "cards", "list"});
    EXPECT_EQ(list.out,
              "Index  Type    IP address  Port\n"
              "0      LM3100  10.0.0.1    6000\n"
              "1      LM3200  10.0.0.3    6001\n");
}

// The checks of the communication settings, with the messages in the chosen language.
TEST(CommandLineTest, RefusedEntriesExit1WithTheMessage) {
    TempDir dir;
    const std::string config = dir.File("Set.ini");
    // This card is the address the first case repeats and the index 0 that the last case modifies.
    // It is added without a port, which is accepted.
    ASSERT_EQ(RunCli({"--config", config, "cards", "add", "10.0.0.1"}).exitCode, kExitOk);
    // These commands are well formed, so they exit with kExitFailure and not kExitUsage; what is
    // refused is the value. An empty --port is refused although leaving the option out is fine, so
    // the two must not be treated alike.
    const struct {
        std::vector<std::string> words;
        const char* english;
        const char* chinese;
    } cases[] = {
        {{"cards", "add", "10.0.0.1"},
         "The IP has a control card to use\n",
         "该IP已经有控制卡使用\n"},
        {{"cards", "add", "10.0.0.2", "--port", ""}, "Please input Port\n", "请填写端口号\n"},
        {{"cards", "modify", "0", "--ip", "10.0.0.256"}, "IP address error\n", "IP地址错误\n"},
    };
    for (const auto& c : cases) {
        for (const char* language : {"en", "zh"}) {
            std::vector<std::string> words = {"--config", config, "--lang", language};
            words.insert(words.end(), c.words.begin(), c.words.end());
            const CliRun run = RunCli(words);
            EXPECT_EQ(run.exitCode, kExitFailure) << c.english;
            // The whole of standard error is compared, so these messages come without the
            // program's name in front.
            EXPECT_EQ(run.err, std::string(language) == "en" ? c.english : c.chinese);
        }
    }
    // None of the refused runs, in either language, may have stored the card.
    EXPECT_EQ(RunCli({"--config", config, "cards", "list"}).out.find("10.0.0.2"),
              std::string::npos);
}

// Sets an environment variable for one scope, and puts back what it was.
class ScopedEnv {
public:
    // The old value is copied before the new one is set, because the pointer from getenv need not
    // survive a change of the environment. Passing nullopt removes the variable for the scope.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        Set(value);
    }
    // A variable that was not set before is removed again, while one that was set to an empty text
    // gets that empty text back. The optional keeps the two apart.
    ~ScopedEnv() { Set(m_old); }
    // A copy would put the old value back a second time, at the end of its own life.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            SetEnvironment(m_name, value->c_str());
        } else {
            UnsetEnvironment(m_name);
        }
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// A settings file named by --config or LUMOCHRON_CONFIG that is not there is a
// mistake for every verb that reads it: exit 1 with its path, nothing written.
// The verbs that add cards create it and say so; --config names the file before the
// variable does.
TEST(CommandLineTest, NamedSettingsFileMustExistUnlessTheVerbCreatesIt) {
    TempDir dir;
    const std::string missing = dir.File("Sett.ini");
    const std::string present = dir.File("Set.ini");
    WriteBytes(present, "[INIT]\nnCount=1\n[Screen1]\nIpAddress=10.0.0.7\n");
    const std::string cardFile = dir.File("cards.csv");
    WriteBytes(cardFile, "ip,model,port\n10.0.0.8,LM2100,5005\n");
    // Compared whole, so this sentence and the verbs it lists have to change together with the
    // program's text.
    const std::string refused = "lumochron-cli: the settings file " + missing +
                                " does not exist; cards add, cards import and find --add "
                                "create it\n";
    // Verbs that need an existing list. run is among them and is called in this process, so it has
    // to come back with the refusal and not start its work.
    const std::vector<std::vector<std::string>> readers = {
        {"cards", "list"},   {"cards", "remove", "0"}, {"cards", "modify", "0", "--ip", "10.0.0.9"},
        {"cards", "export"}, {"correct", "ip"},        {"run"},
    };
    for (const bool byVariable : {false, true}) {
        // In the --config round the variable is removed, so a value from the environment of the
        // test run cannot take part. In the other round it alone names the file.
        const ScopedEnv config("LUMOCHRON_CONFIG",
                               byVariable ? std::optional<std::string>(missing) : std::nullopt);
        for (const auto& verb : readers) {
            SCOPED_TRACE((byVariable ? "LUMOCHRON_CONFIG " : "--config ") + verb.front() + " " +
                         verb.back());
            std::vector<std::string> words = {"--lang", "en"};
            if (!byVariable) {
                words.insert(words.end(), {"--config", missing});
            }
            words.insert(words.end(), verb.begin(), verb.end());
            const CliRun run = RunCli(words);
            EXPECT_EQ(run.exitCode, kExitFailure);
            EXPECT_EQ(run.err, refused);
            EXPECT_EQ(run.out, "");
            // Also holds for remove and modify, which would otherwise write the list.
            EXPECT_FALSE(std::filesystem::exists(missing));
        }
    }

    const ScopedEnv config("LUMOCHRON_CONFIG", missing);
    const CliRun listed = RunCli({"--config", present, "cards", "list"});
    EXPECT_EQ(listed.exitCode, kExitOk) << listed.err;
    EXPECT_NE(listed.out.find("10.0.0.7"), std::string::npos) << listed.out;

    const struct {
        std::vector<std::string> words;
        const char* card;
    } creators[] = {
        {{"cards", "add", "10.0.0.1"}, "10.0.0.1"},
        {{"cards", "import", cardFile}, "10.0.0.8"},
    };
    for (const auto& c : creators) {
        SCOPED_TRACE(c.words[1]);
        // Each creating verb has to start without the file. Removing a file that is not there is
        // no error, which the first round relies on.
        std::filesystem::remove(missing);
        std::vector<std::string> words = {"--lang", "zh"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const CliRun created = RunCli(words);
        EXPECT_EQ(created.exitCode, kExitOk) << created.err;
        // The notice goes to standard error although the run succeeded, so the exit code is what
        // tells success.
        EXPECT_EQ(created.err, "已创建配置文件 " + missing + "\n");
        // Runs without --config, so the list comes from the file that the variable names.
        EXPECT_NE(RunCli({"cards", "list"}).out.find(c.card), std::string::npos);
        // Once there, it is the file that is written, without a word of creating it.
        const CliRun again = RunCli({"cards", "add", "10.0.0.2"});
        EXPECT_EQ(again.exitCode, kExitOk) << again.err;
        EXPECT_EQ(again.err, "");
    }
    // A refused card creates nothing and says nothing of creating.
    std::filesystem::remove(missing);
    // The address is checked before the file is made, so a refusal must leave neither a file nor a
    // notice.
    const CliRun bad = RunCli({"--lang", "en", "cards", "add", "10.0.0.256"});
    EXPECT_EQ(bad.exitCode, kExitFailure);
    EXPECT_EQ(bad.err, "IP address error\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// status gives the PC clock's state and says whether run is running: from a state
// file whose process is there and started when the file says, which it names. A file
// left by a run that was killed outright, its pid now another process's, says nothing.
TEST(CommandLineTest, StatusSaysWhetherRunRuns) {
    // The test's own process stands in for a run, since it surely exists and its start can be
    // asked for.
    const std::string pid = std::to_string(CurrentProcessId());
    const std::string started = std::to_string(ProcessStartTicks(CurrentProcessId()).value());
    // One tick off is enough: the same pid with another start time counts as another process.
    const std::string later = std::to_string(ProcessStartTicks(CurrentProcessId()).value() + 1);
    struct Case {
        const char* name;
        std::optional<std::string> stateFile;
        bool running;
    };
    // The pieces join to a text such as {"pid":41,"processStart":900}. Only the case with both
    // values matching may count as running. A wrong start time means not running, while a missing
    // one makes the file damaged.
    const Case cases[] = {
        {"no state file", std::nullopt, false},
        {"this process", R"({"pid":)" + pid + R"(,"processStart":)" + started + "}", true},
        {"its pid used again", R"({"pid":)" + pid + R"(,"processStart":)" + later + "}", false},
        {"no start time", R"({"pid":)" + pid + "}", false},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so no state file is left from the one before. It is
        // declared ahead of the environment changes, which are therefore undone before it is
        // removed.
        TempDir dir;
        if (c.stateFile) {
            std::filesystem::create_directory(dir.Path() / "lumochron");
            WriteBytes(dir.File("lumochron/run.json"), *c.stateFile);
        }
        // The state file's folder on Linux, and on Windows (whose names ignore case).
        const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().string());
        const ScopedEnv localAppData("LOCALAPPDATA", dir.Path().string());
        // This user's state only: another test's run may be the system's meanwhile.
        const CliRun run = RunCli({"status", "--user"});
        // The exit code carries the answer too: kExitOk for running, kExitFailure for not running
        // and for a damaged file.
        EXPECT_EQ(run.exitCode, c.running ? kExitOk : kExitFailure) << c.name;
        // The clock's state comes first in every case, even when the state file is damaged.
        EXPECT_EQ(run.out.rfind("PC clock: ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("\nstate of this user's run: " + UserStatePath() + "\n"),
                  std::string::npos)
            << run.out;
        // A file that is no state file run wrote is an error that says so.
        const bool damaged = c.stateFile && c.stateFile->find("processStart") == std::string::npos;
        // A damaged file is reported on standard error; a pid used again is ordinary and only
        // gives "run is not running".
        if (damaged) {
            EXPECT_EQ(run.err, "lumochron-cli: " + UserStatePath() +
                                   " is damaged: it is no state file that run wrote\n")
                << c.name;
        } else {
            // The newline in front of the searched text ties it to the start of a line.
            EXPECT_NE(
                run.out.find(c.running ? "\nrun is running: pid " + pid : "\nrun is not running\n"),
                std::string::npos)
                << c.name << ": " << run.out;
        }
    }
}

}  // namespace
