/*
 * Runs the built command line program as a child process and checks its exit code, standard
 * output, standard error and the settings file it leaves behind. The fixture splits a run into
 * Start, which forks and executes, and Finish, which waits and collects the output, so a test can
 * act on the file while a command is still running; Run does both in turn. Tests write a settings
 * file with CardsFile, run commands on it, then read it back as bytes or through CardStore.
 * Several tests also change the file from a CardStore of their own, or from two processes at once,
 * to check that no card is lost.
 */
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "tests/cardlist/TempDir.h"

// lumochron-cli of this build (made by the build).
extern const char kCliProgram[];

namespace {

// A settings file that lists cards of these addresses.
std::string CardsFile(const std::vector<std::string>& addresses) {
    // Sections are numbered from 1 while the program's indexes start at 0, so the card with index
    // 0 is in [Screen1]. An empty list gives nCount=0 and no section.
    std::string text = "[INIT]\r\nnCount=" + std::to_string(addresses.size()) + "\r\n";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        text +=
            "[Screen" + std::to_string(i + 1) +
            "]\r\nCardType=21\r\nCommunicationMode=1\r\nNetPort=5005\r\nIpAddress=" + addresses[i] +
            "\r\n";
    }
    return text;
}

// Keeps the store's order, so comparing the result with a list also checks the order of the cards.
std::vector<std::string> Addresses(const CardStore& store) {
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        addresses.push_back(store.At(i).Ip());
    }
    return addresses;
}

// The addresses the file lists.
std::vector<std::string> Listed(const std::string& path) {
    // A fresh store reads the file as it is now, independent of any store the test already holds.
    // A failed load is recorded as a test failure, but the addresses are still returned.
    CardStore store(path);
    EXPECT_EQ(store.LoadCardList(), std::nullopt);
    return Addresses(store);
}

// The exit code is -1 when the process did not end by itself, for instance when a signal killed
// it; no test expects that value, so such a run fails its comparison.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Each test gets a new fixture and so a new folder and settings path. The settings file does not
// exist until a test or a command writes it, which is why the first add of a test reports that it
// created the file.
class CardsCliTest : public testing::Test {
protected:
    // Runs lumochron-cli --lang en --config FILE ARGS... with that standard input and
    // collects what it printed.
    Outcome Run(std::vector<std::string> args, const char* lang = "en",
                const std::string& input = "") {
        // The input file has one fixed name, which is enough because Run waits for its command
        // before it returns. A test that keeps a command running passes Start an input path of its
        // own.
        const std::string inPath = dir.File("in.txt");
        WriteBytes(inPath, input);
        return Finish(Start(std::move(args), inPath, lang));
    }

    // Handle of a started command. It goes to Finish once: Finish reaps the process and deletes
    // both output files.
    struct Running {
        pid_t pid;
        std::string outPath;
        std::string errPath;
    };

    // Starts lumochron-cli --lang LANG --config FILE ARGS... reading standard input from
    // inputPath, as the user nobody when asked; its output goes to files of the test.
    Running Start(std::vector<std::string> args, const std::string& inputPath,
                  const char* lang = "en", bool asNobody = false) {
        // The counter gives each started command its own output files, so a command still running
        // does not share them with the next one.
        const std::string number = std::to_string(++m_started);
        Running running{-1, dir.File("out" + number + ".txt"), dir.File("err" + number + ".txt")};
        // The common options go in before the pointers are collected below. Inserting afterwards
        // could move the strings and leave argv pointing at freed memory.
        args.insert(args.begin(), {kCliProgram, "--lang", lang, "--config", path});
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        // execve finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        // The files are opened before the fork, with the rights of the test, so a command that
        // then runs as nobody can still read its input and write its output in a folder closed to
        // that user. The path is also resolved in the test process, which lets a caller pass
        // /proc/self/fd/N for one of its own descriptors.
        const int in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        const int out =
            open(running.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        const int err =
            open(running.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        EXPECT_TRUE(in >= 0 && out >= 0 && err >= 0);
        // All strings and argv are ready at this point, so the child only switches user, redirects
        // and executes.
        running.pid = fork();
        if (running.pid == 0) {
            // The group is changed first, because after setuid the process no longer has the right
            // to change it. If either call fails the command is not run, rather than run with too
            // many rights.
            const bool dropped = !asNobody || (setgid(65534) == 0 && setuid(65534) == 0);
            // The descriptors made by dup2 do not carry the close-on-exec flag, so 0, 1 and 2
            // survive execve while the originals close.
            if (dropped && dup2(in, 0) == 0 && dup2(out, 1) == 1 && dup2(err, 2) == 2) {
                execve(kCliProgram, argv.data(), environ);
            }
            // Reached only when the setup or execve failed. _exit leaves without running the test
            // program's exit handlers or flushing its copied buffers, and 127 differs from the 0,
            // 1 and 2 the tests expect.
            _exit(127);
        }
        // The child has its own copies; the test's are closed so that descriptors do not pile up
        // over the many runs of one test.
        close(in);
        close(out);
        close(err);
        return running;
    }

    Outcome Finish(const Running& running) {
        int status = 0;
        // The output is read only after the process has ended, so it is complete.
        waitpid(running.pid, &status, 0);
        const Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                              ReadBytes(running.outPath), ReadBytes(running.errPath)};
        std::filesystem::remove(running.outPath);
        std::filesystem::remove(running.errPath);
        return outcome;
    }

    TempDir dir;
    // Initialized from dir, so it has to stay declared after it. It is not const: the full disk
    // test points it at another file in a child process.
    std::string path = dir.File("Set.ini");

private:
    // Number of commands started so far, used only to name output files. A forked process has its
    // own copy that counts on from the same value.
    int m_started = 0;
};

// One command and what it must give. The steps of a list run in order on the same settings file,
// so a step depends on the cards the earlier ones left.
struct Step {
    std::vector<std::string> args;
    int exitCode;
    std::string err;       // the whole of standard error
    std::string out = "";  // the whole of standard output
};

// Joins the arguments into one line for failure messages, so that a failing table row can be
// recognized.
std::string Words(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& arg : args) {
        command += arg + " ";
    }
    return command;
}

// Add and modify check a card as the communication settings do, with one check of the
// port: digits only, 1 to 65535. Add says what it added and refuses an address that a
// card has, compared as an address.
TEST_F(CardsCliTest, AddRemoveAndModifyWithTheDialogsChecks) {
    // The port is checked before the address: 192.168.100.2555 with port 70000 gives this message,
    // and only without a bad port does the same address give "IP address error".
    const std::string outOfRange = "the port 70000 is out of range (UDP ports are 1 to 65535)\n";
    const std::vector<Step> steps = {
        {{"cards", "add", "192.168.1.10"},
         0,
         "created the settings file " + path + "\n",
         "added to the card list: 192.168.1.10 LM2100\n"},
        {{"cards", "add", "192.168.1.11", "--model", "lm3100-1/2/3/4/5", "--port", "6000"},
         0,
         "",
         "added to the card list: 192.168.1.11 LM3100\n"},
        {{"cards", "add", "192.168.1.10", "--model", "LM2200"},
         1,
         "The IP has a control card to use\n"},
        {{"cards", "add", "192.168.001.010", "--model", "33"},  // the same address
         1,
         "The IP has a control card to use\n"},
        {{"cards", "add", "10.0.0.1", "--port", "0"}, 1, "Please input Port\n"},
        {{"cards", "add", "10.0.0.300", "--port", ""}, 1, "Please input Port\n"},
        {{"cards", "add", "10.0.0.300"}, 1, "IP address error\n"},
        {{"cards", "add", "192.168.100.2555", "--port", "70000"}, 1, outOfRange},
        {{"cards", "add", "192.168.100.2555"}, 1, "IP address error\n"},
        {{"cards", "add", "192.168.100.255", "--port", "70000"}, 1, outOfRange},
        {{"cards", "add", "192.168.100.255", "--port", "5005x"},
         1,
         "the port \"5005x\" is not a number (UDP ports are 1 to 65535)\n"},
        {{"cards", "add", "192.168.100.255", "--port", "99999999999"},
         1,
         "the port 99999999999 is out of range (UDP ports are 1 to 65535)\n"},
        {{"cards", "add", "192.168.100.255", "--port", "65535"},
         0,
         "",
         "added to the card list: 192.168.100.255 LM2100\n"},
        {{"cards", "add", "10.0.0.2", "--model", "LM9900"}, 2, ""},
        {{"cards", "modify", "0", "--ip", "192.168.1.11"}, 0, ""},  // no duplicate check
        {{"cards", "modify", "1", "--port", "abc"},
         1,
         "the port \"abc\" is not a number (UDP ports are 1 to 65535)\n"},
        {{"cards", "modify", "1", "--port", "70000"}, 1, outOfRange},
        {{"cards", "modify", "1", "--ip", "1.2.3"}, 1, "IP address error\n"},
        {{"cards", "remove", "2"}, 0, ""},
        {{"cards", "remove", "3"}, 1, ""},
        {{"cards", "remove", "x"}, 2, ""},
    };
    // The list goes from .10 and .11 to three cards with 192.168.100.255. Modify then gives card 0
    // the address of card 1, and remove 2 takes the third card, so the later remove 3 finds no
    // such index.
    for (const Step& step : steps) {
        const std::string command = Words(step.args);
        Outcome outcome = Run(step.args);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << command << "\n" << outcome.err;
        // Usage errors, and refusals whose row leaves the text empty, are checked only for the
        // program's prefix and for being exactly one line. The other rows compare the whole of
        // standard error.
        if (step.exitCode == 2 || (step.exitCode == 1 && step.err.empty())) {
            EXPECT_TRUE(outcome.err.starts_with("lumochron-cli: ")) << command << outcome.err;
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << command;
        } else {
            EXPECT_EQ(outcome.err, step.err) << command;
        }
        EXPECT_EQ(outcome.out, step.out) << command;
    }

    Outcome list = Run({"cards", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.out,
              "Index  Type    IP address    Port\n"
              "0      LM2100  192.168.1.11  5005\n"
              "1      LM3100  192.168.1.11  6000\n");
}

// An index too large for any list is named as it was given.
TEST_F(CardsCliTest, AnIndexBeyondTheListIsNamedAsGiven) {
    WriteBytes(path, CardsFile({"10.0.0.1", "10.0.0.2"}));
    // 2 is the first index past the end; the others lie at and beyond the limits of 32 and 64
    // bits. Cut to 32 bits, 4294967296 would become 0, and so would 18446744073709551616 cut to 64
    // bits, and the command would hit the first card.
    for (const char* index : {"2", "4294967295", "4294967296", "18446744073709551615",
                              "18446744073709551616", "99999999999999999999999"}) {
        for (const char* verb : {"remove", "modify"}) {
            const Outcome outcome = Run({"cards", verb, index});
            EXPECT_EQ(outcome.exitCode, 1) << verb << " " << index;
            EXPECT_EQ(outcome.err, "lumochron-cli: no card with index " + std::string(index) +
                                       " (the list has 2)\n");
        }
    }
    // Checked once after all twelve commands: a single wrong removal or rewrite among them would
    // show here.
    EXPECT_EQ(ReadBytes(path), CardsFile({"10.0.0.1", "10.0.0.2"}));
}

TEST_F(CardsCliTest, ModifyGivesACardOfNoFamilyTheFirstModel) {
    WriteBytes(path, "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\nNetPort=5005\r\n");
    // Without a CardType the model is blank, and its column is only as wide as the title "Type".
    EXPECT_EQ(Run({"cards", "list"}).out,
              "Index  Type  IP address  Port\n"
              "0            10.0.0.1    5005\n");
    // Modify is given no option, so what changes in the file is only what saving fills in: the
    // missing CardType and CommunicationMode go after the keys already there, which keep their
    // order and values.
    EXPECT_EQ(Run({"cards", "modify", "0"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(path),
              "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\nNetPort=5005\r\n"
              "CardType=21\r\nCommunicationMode=1\r\n");
}

// Scripts can tell a file that failed to load: every cards verb exits 1 after the
// message, also one that did its work.
TEST_F(CardsCliTest, LoadFailureIsReportedAndEveryVerbExitsOne) {
    // The first card is valid and only the second has a bad address. One bad address fails the
    // whole load, so the list below shows no card at all, not even 10.0.0.1.
    const std::string bad =
        "[INIT]\r\nnCount=2\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\n[Screen2]\r\nIpAddress=300.1.1."
        "1\r\n";
    const std::string message = "the card list has an address that is not valid: 300.1.1.1\n";
    WriteBytes(path, bad);
    Outcome list = Run({"cards", "list"});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.err, message + "The file is kept as " + path + ".bak before it is changed.\n");
    EXPECT_EQ(list.out, "Index  Type  IP address  Port\n");
    // The message speaks of a backup before a change; list changes nothing, so the file must still
    // be the same bytes.
    EXPECT_EQ(ReadBytes(path), bad);

    for (const std::vector<std::string>& verb :
         {std::vector<std::string>{"cards", "remove", "0"}, {"cards", "modify", "0"}}) {
        // After the failed load the list is empty, so index 0 names no card and neither verb gets
        // as far as writing.
        EXPECT_EQ(Run(verb).exitCode, 1) << verb[1];
        EXPECT_EQ(ReadBytes(path), bad) << verb[1];
    }

    // Add does its work although it exits 1: the old bytes go to the .bak file and the new file
    // holds only the added card. The list that follows loads without trouble and shows it with
    // index 0.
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
    // Columns are padded by display width, where a Chinese character takes two places. The model
    // title has five characters and so ten places, and LM2100 gets four spaces more to match
    // before the gap of two.
    Outcome list = Run({"cards", "list"}, "zh");
    EXPECT_EQ(list.out,
              "序号  控制卡型号  IP地址    端口号\n"
              "0     LM2100      10.0.0.1  5005\n");
}

// A name goes in with add and modify, shows in list (a column only where a card has
// one) and is taken away by an empty one; a name the file cannot hold is refused.
TEST_F(CardsCliTest, NamesAreGivenShownAndTakenAway) {
    ASSERT_EQ(Run({"cards", "add", "10.0.0.1", "--name", "站台 3 东"}).exitCode, 0);
    ASSERT_EQ(Run({"cards", "add", "10.0.0.2"}).exitCode, 0);
    EXPECT_EQ(Run({"cards", "list"}, "zh").out,
              "序号  控制卡型号  IP地址    端口号  名称\n"
              "0     LM2100      10.0.0.1  5005    站台 3 东\n"
              "1     LM2100      10.0.0.2  5005\n");
    // The name is stored as UTF-8, directly after the address of its card.
    EXPECT_NE(ReadBytes(path).find("IpAddress=10.0.0.1\r\nName=站台 3 东\r\n"), std::string::npos);

    // The argument holds a real tab. A tab or line break inside a name would upset the lines of
    // the file and the columns of the list.
    const Outcome refused = Run({"cards", "modify", "1", "--name", "a\tb"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "lumochron-cli: --name: a name holds no control characters (tabs, line breaks)\n");
    ASSERT_EQ(Run({"cards", "modify", "1", "--name", "West"}).exitCode, 0);
    ASSERT_EQ(Run({"cards", "modify", "0", "--port", "6000"}).exitCode, 0);  // keeps its name
    ASSERT_EQ(Run({"cards", "modify", "1", "--name", ""}).exitCode, 0);
    // Card 0 still has a name, so the column stays. Card 1 lost its own, and its row ends after
    // the port without trailing spaces.
    EXPECT_EQ(Run({"cards", "list"}).out,
              "Index  Type    IP address  Port  Name\n"
              "0      LM2100  10.0.0.1    6000  站台 3 东\n"
              "1      LM2100  10.0.0.2    5005\n");
}

TEST_F(CardsCliTest, ImportReadsStandardInput) {
    // The input has no port column; the export at the end shows that the card got port 5005.
    const Outcome added = Run({"cards", "import", "-"}, "en", "ip,model\n10.0.0.1,LM3100\n");
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "added 1, skipped 0 duplicates\n");

    const Outcome refused =
        Run({"cards", "import", "-"}, "en", "[\n {\"ip\": \"10.0.0.2\", \"port\": 0}\n]\n");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "standard input: line 2: Please input Port\n"
              "Nothing was imported: 1 refused (--skip-bad imports the other cards).\n");
    // Only the card of the first import is there, so the refused one added nothing.
    EXPECT_EQ(Run({"cards", "export"}).out, "ip,model,port\n10.0.0.1,LM3100,5005\n");
}

// A command line that cannot be understood exits 2, apart from a well-formed request that cannot
// be met, which exits 1. So remove -1 is here, while remove with an index past the end exits 1 in
// the tests above.
TEST_F(CardsCliTest, UsageErrors) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"cards"},
                                               {"cards", "list", "extra"},
                                               {"cards", "list", "--port", "5"},
                                               {"cards", "add"},
                                               {"cards", "add", "10.0.0.1", "--ip", "10.0.0.2"},
                                               {"cards", "add", "10.0.0.1", "--port"},
                                               {"cards", "remove"},
                                               {"cards", "remove", "-1"},
                                               {"cards", "modify", "0", "--colour", "red"},
                                               {"cards", "rename"}}) {
        Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 2) << args.back();
        EXPECT_TRUE(outcome.err.starts_with("lumochron-cli: ")) << outcome.err;
    }
    // Two of the commands are add with a fault in the options; a usage error has to be found
    // before the settings file is created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The desktop program's store holds .1 and .2 while the command line adds .3: the
// store's delete of row 0 removes .1 from the file as it is now and keeps .3. A card
// the store still shows but another program removed or changed is refused, and the
// store then holds the file's list.
TEST_F(CardsCliTest, TheDesktopStoreAndTheCommandLineLoseNoCard) {
    WriteBytes(path, CardsFile({"10.0.0.1", "10.0.0.2"}));
    // This store lives in the test process and plays the desktop program. It keeps the list it
    // loaded while commands change the file, so its rows can be out of date when it next writes.
    CardStore desktop(path);
    ASSERT_EQ(desktop.LoadCardList(), std::nullopt);
    ASSERT_EQ(Run({"cards", "add", "10.0.0.3"}).exitCode, 0);
    ASSERT_TRUE(desktop.RemoveCard(0));
    const std::vector<std::string> twoAndThree = {"10.0.0.2", "10.0.0.3"};
    EXPECT_EQ(Listed(path), twoAndThree);
    EXPECT_EQ(Addresses(desktop), twoAndThree);

    ASSERT_EQ(Run({"cards", "remove", "0"}).exitCode, 0);
    const FileOutcome removed = desktop.RemoveCard(0);
    EXPECT_FALSE(removed);
    EXPECT_NE(removed.Message().find("10.0.0.2 (port 5005) is no longer in " + path),
              std::string::npos)
        << removed.Message();
    EXPECT_EQ(Listed(path), std::vector<std::string>{"10.0.0.3"});
    EXPECT_EQ(Addresses(desktop), std::vector<std::string>{"10.0.0.3"});

    ASSERT_EQ(Run({"cards", "modify", "0", "--port", "6000"}).exitCode, 0);
    // The store last saw port 5005 and the file now says 6000, so the save is refused and the edit
    // to 7000 is dropped. The store takes over 6000 from the file.
    desktop.At(0).NetPort = 7000;
    EXPECT_FALSE(desktop.SaveCard(0));
    EXPECT_EQ(desktop.At(0).NetPort, 6000);
    ASSERT_TRUE(desktop.SaveCard(0));  // the same again, now from the file's card

    // The edit is made a second time, now starting from the card as the file has it, and goes
    // through.
    desktop.At(0).NetPort = 7000;
    ASSERT_TRUE(desktop.SaveCard(0));
    ASSERT_TRUE(desktop.AppendCard([] {
        ScreenInfo card;
        card.CardType = 22;
        card.CommunicationMode = 1;
        card.NetPort = 5005;
        card.SetIp("10.0.0.4");
        return card;
    }()));
    EXPECT_EQ(Run({"cards", "list"}).out,
              "Index  Type    IP address  Port\n"
              "0      LM2100  10.0.0.3    7000\n"
              "1      LM2200  10.0.0.4    5005\n");
}

// An import that waits for its input reads the card list once the input has come, and
// adds to the file as it is then.
TEST_F(CardsCliTest, AnImportWaitingForItsInputLosesNoCardAddedMeanwhile) {
    WriteBytes(path, CardsFile({"10.0.0.1"}));
    CardStore desktop(path);
    ASSERT_EQ(desktop.LoadCardList(), std::nullopt);
    int input[2];
    // Close-on-exec matters for the writing end: a command that inherited it would hold the pipe
    // open, and the import would never see the end of its input.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const Running import =
        Start({"cards", "import", "-"}, "/proc/self/fd/" + std::to_string(input[0]));
    // Start opened the pipe anew through /proc, so the import has its own descriptor and does not
    // lose its input here.
    close(input[0]);
    usleep(200000);  // the import waits for its input
    ScreenInfo card;
    card.CardType = 21;
    card.CommunicationMode = 1;
    card.NetPort = 5005;
    card.SetIp("10.0.0.2");
    // The waiting import has not added its card yet. This store and the next command each put one
    // into the file, and an import that wrote a list read earlier would drop both.
    ASSERT_TRUE(desktop.AppendCard(card));
    ASSERT_EQ(Run({"cards", "add", "10.0.0.3"}).exitCode, 0);
    const std::string csv = "ip\n10.0.0.4\n";
    ASSERT_EQ(write(input[1], csv.data(), csv.size()), static_cast<ssize_t>(csv.size()));
    // Closing the last writing end is the end of input for the import. Finish would otherwise wait
    // for a process that is still reading.
    close(input[1]);
    const Outcome imported = Finish(import);
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(Listed(path),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
}

// One way to make the settings file unreadable, with the text that must follow its path in the
// message.
struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool asNobody;       // permissions do not hold root back
    const char* reason;  // in the message after the file's name
};

// A Set.ini that exists but cannot be read is an error naming the file and the reason:
// nothing is listed, exported or written from it, and run does not start.
TEST_F(CardsCliTest, ASettingsFileThatCannotBeReadIsAnErrorAndNothingIsWrittenFromIt) {
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // It is the mark of 2 bytes and 8 characters of 2 bytes each, 18 in all.
    const std::string utf16 = std::string("\xFF\xFE[\0I\0N\0I\0T\0]\0\r\0\n\0", 18);
    const std::vector<UnreadableCase> cases = {
        {"permission denied",
         [](const std::string& file) {
             WriteBytes(file, CardsFile({"10.0.0.1"}));
             chmod(file.c_str(), 0);
         },
         geteuid() == 0, ": Permission denied"},
        {"a directory", [](const std::string& file) { std::filesystem::create_directory(file); },
         false, ": Is a directory"},
        {"UTF-16 little-endian", [&](const std::string& file) { WriteBytes(file, utf16); }, false,
         ": saved as UTF-16"},
        {"UTF-16 big-endian",
         [](const std::string& file) { WriteBytes(file, std::string("\xFE\xFF\0[\0I", 6)); }, false,
         ": saved as UTF-16"},
    };
    // Nobody must be able to enter the folder to reach the settings file; otherwise each case run
    // as that user would fail on the folder instead of on the file.
    chmod(dir.Path().c_str(), 0755);
    const std::string backup = dir.File("backup.csv");
    const std::string empty = dir.File("empty.txt");
    const std::string importFile = dir.File("import.csv");
    WriteBytes(empty, "");
    WriteBytes(importFile, "ip\n10.0.0.8\n");
    for (const UnreadableCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The case before may have left a directory or a file without permissions under this name.
        std::filesystem::remove_all(path);
        test.make(path);
        const std::string before = std::filesystem::is_directory(path) ? "" : ReadBytes(path);
        WriteBytes(backup, "ip,model,port\n10.9.9.9,LM2100,5005\n");
        // The backup is made writable for everyone, so that finding it unchanged after the export
        // shows that the command left it alone, not that the system denied the write.
        chmod(backup.c_str(), 0666);
        const std::string message = "lumochron-cli: " + path + test.reason;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"cards", "list"},
                                                   {"cards", "export", backup},
                                                   {"cards", "add", "10.0.0.9"},
                                                   {"cards", "remove", "0"},
                                                   {"cards", "modify", "0", "--port", "6000"},
                                                   {"cards", "import", importFile},
                                                   {"run"}}) {
            // "run" is a single word; the other commands are named by the word after "cards".
            const std::string verb = args.size() > 1 ? args[1] : args[0];
            const Outcome outcome = Finish(Start(args, empty, "en", test.asNobody));
            EXPECT_EQ(outcome.exitCode, 1) << verb;
            EXPECT_TRUE(outcome.err.starts_with(message)) << verb << ": " << outcome.err;
            EXPECT_EQ(outcome.out, "") << verb;
        }
        EXPECT_EQ(ReadBytes(backup), "ip,model,port\n10.9.9.9,LM2100,5005\n");
        // A directory has no bytes to compare. For a file the permissions are given back first, so
        // that the test can read it even when it does not run as root.
        if (!before.empty()) {
            chmod(path.c_str(), 0600);
            EXPECT_EQ(ReadBytes(path), before);
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    }
}

// A card with its own port and model, for tests in which the address alone does not tell cards
// apart.
struct CardLine {
    const char* ip;
    int port;
    int type;
};

// A settings file that lists these cards.
std::string CardsFile(const std::vector<CardLine>& cards) {
    std::string text = "[INIT]\r\nnCount=" + std::to_string(cards.size()) + "\r\n";
    for (std::size_t i = 0; i < cards.size(); ++i) {
        text += "[Screen" + std::to_string(i + 1) +
                "]\r\nCardType=" + std::to_string(cards[i].type) +
                "\r\nCommunicationMode=1\r\nNetPort=" + std::to_string(cards[i].port) +
                "\r\nIpAddress=" + cards[i].ip + "\r\n";
    }
    return text;
}

// The cards a file lists, as "ADDRESS:PORT:FAMILY".
std::vector<std::string> CardsOfFile(const std::string& path) {
    CardStore store(path);
    EXPECT_EQ(store.LoadCardList(), std::nullopt);
    std::vector<std::string> cards;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        cards.push_back(store.At(i).Ip() + ":" + std::to_string(store.At(i).NetPort) + ":" +
                        std::to_string(store.At(i).CardType));
    }
    return cards;
}

// One command run on a fresh copy of the same cards. With both indexes at -1 the file must list
// the same cards afterwards.
struct SelectCase {
    std::vector<std::string> args;
    int exitCode;
    std::string err;       // the whole of standard error
    int removed;           // the index of the card removed, or -1
    int changed;           // the index of the card changed, or -1
    std::string changeTo;  // "ADDRESS:PORT:FAMILY"
};

// remove and modify name a card by its address, with its port or model where cards
// share the address, by its index, or by its index and the address it must still
// have. Addresses compare as addresses.
TEST_F(CardsCliTest, ACardIsNamedByWhatItHolds) {
    // The shared addresses differ in kind: .3 at indexes 1 and 2 differs in port and model, .4 at
    // 3 and 4 only in model, and .5 at 5 and 6 in nothing. Removing either .5 leaves the same
    // list, so that one is not refused as ambiguous.
    const std::vector<CardLine> cards = {
        {"10.78.0.1", 5005, 21}, {"10.78.0.3", 5005, 21}, {"10.78.0.3", 6000, 31},
        {"10.78.0.4", 5005, 21}, {"10.78.0.4", 5005, 31}, {"10.78.0.5", 5005, 21},
        {"10.78.0.5", 5005, 21},
    };
    const std::string shared =
        "lumochron-cli: 10.78.0.3 is the address of 2 cards (indexes 1, 2); name one by its port "
        "(A:PORT), its model (remove --model) or its index and address (INDEX A)\n";
    const std::vector<SelectCase> cases = {
        {{"cards", "remove", "10.78.0.1"}, 0, "", 0, -1, ""},
        {{"cards", "remove", "10.78.0.01"}, 0, "", 0, -1, ""},
        {{"cards", "remove", "010.078.000.001:5005"}, 0, "", 0, -1, ""},
        {{"cards", "remove", "10.78.0.3"}, 1, shared, -1, -1, ""},
        {{"cards", "remove", "10.78.0.3:6000"}, 0, "", 2, -1, ""},
        {{"cards", "remove", "10.78.0.3:7000"},
         1,
         "lumochron-cli: no card at 10.78.0.3:7000 in the card list\n",
         -1,
         -1,
         ""},
        {{"cards", "remove", "10.78.0.3", "--model", "LM3100"}, 0, "", 2, -1, ""},
        {{"cards", "remove", "10.78.0.4", "--model", "LM3100"}, 0, "", 4, -1, ""},
        {{"cards", "remove", "10.78.0.4:5005", "--model", "21"}, 0, "", 3, -1, ""},
        {{"cards", "remove", "10.78.0.4", "--model", "LM3300"},
         1,
         "lumochron-cli: no card at 10.78.0.4 LM3300 in the card list\n",
         -1,
         -1,
         ""},
        {{"cards", "remove", "10.78.0.5"}, 0, "", 5, -1, ""},  // two of the very same
        {{"cards", "remove", "10.78.0.9"},
         1,
         "lumochron-cli: no card at 10.78.0.9 in the card list\n",
         -1,
         -1,
         ""},
        {{"cards", "remove", "1"}, 0, "", 1, -1, ""},
        {{"cards", "remove", "1", "10.78.0.3"}, 0, "", 1, -1, ""},
        {{"cards", "remove", "1", "10.78.0.03:5005"}, 0, "", 1, -1, ""},
        {{"cards", "remove", "1", "10.78.0.3:6000"},
         1,
         "lumochron-cli: the card with index 1 is 10.78.0.3:5005 LM2100, not 10.78.0.3:6000; the "
         "list has changed (see cards list)\n",
         -1,
         -1,
         ""},
        {{"cards", "remove", "0", "10.78.0.3"},
         1,
         "lumochron-cli: the card with index 0 is 10.78.0.1:5005 LM2100, not 10.78.0.3; the list "
         "has changed (see cards list)\n",
         -1,
         -1,
         ""},
        {{"cards", "remove", "4", "10.78.0.4", "--model", "LM2100"},
         1,
         "lumochron-cli: the card with index 4 is 10.78.0.4:5005 LM3100, not 10.78.0.4 LM2100; "
         "the list has changed (see cards list)\n",
         -1,
         -1,
         ""},
        {{"cards", "modify", "10.78.0.3:6000", "--port", "6001"},
         0,
         "",
         -1,
         2,
         "10.78.0.3:6001:31"},
        {{"cards", "modify", "10.78.0.1", "--ip", "10.78.0.2"}, 0, "", -1, 0, "10.78.0.2:5005:21"},
        {{"cards", "modify", "10.78.0.4", "--port", "6001"},
         1,
         "lumochron-cli: 10.78.0.4 is the address of 2 cards (indexes 3, 4); name one by its port "
         "(A:PORT), its model (remove --model) or its index and address (INDEX A)\n",
         -1,
         -1,
         ""},
        {{"cards", "modify", "4", "10.78.0.4", "--model", "LM2200"},
         0,
         "",
         -1,
         4,
         "10.78.0.4:5005:22"},
        {{"cards", "modify", "3", "10.78.0.9", "--port", "1"},
         1,
         "lumochron-cli: the card with index 3 is 10.78.0.4:5005 LM2100, not 10.78.0.9; the list "
         "has changed (see cards list)\n",
         -1,
         -1,
         ""},
    };
    for (const SelectCase& c : cases) {
        const std::string command = Words(c.args);
        // Written anew for each case, so indexes always refer to the seven cards above and no case
        // depends on another.
        WriteBytes(path, CardsFile(cards));
        // The expected list is read back from the file before the command and then changed by hand
        // in one place, so it also covers the cards that must stay as they are.
        std::vector<std::string> expected = CardsOfFile(path);
        if (c.removed >= 0) {
            expected.erase(expected.begin() + c.removed);
        }
        if (c.changed >= 0) {
            expected[static_cast<std::size_t>(c.changed)] = c.changeTo;
        }
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << command << outcome.err;
        EXPECT_EQ(outcome.err, c.err) << command;
        EXPECT_EQ(CardsOfFile(path), expected) << command;
    }
}

// Two writers on one file, each adding its own cards and removing them by address
// while the other shifts the list: every removal takes the card it names.
TEST_F(CardsCliTest, WritersRacingOnOneFileEachRemoveTheirOwnCard) {
    // No writer touches these three. They must be left at the end, in this order.
    const std::vector<std::string> fixed = {"10.78.0.1", "10.78.0.2", "10.78.0.3"};
    WriteBytes(path, CardsFile(fixed));
    // Used in place of Run because the forked writers hold copies of the same fixture: equal
    // folder and equal counter would make both write to the same output files. This one writes no
    // files and reports only the exit code.
    const auto runQuietly = [this](std::vector<std::string> args) {
        args.insert(args.begin(), {kCliProgram, "--lang", "en", "--config", path});
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execve(kCliProgram, argv.data(), environ);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    constexpr int kRounds = 30;
    std::vector<pid_t> writers;
    for (int writer = 1; writer <= 2; ++writer) {
        // Each writer is a process of its own. An expectation that fails in it would not reach the
        // test program, so it counts failures and hands the number over as its exit code.
        const pid_t pid = fork();
        if (pid == 0) {
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                // Two cards of its own, then the first removed: the other writer's
                // cards after it move up a row meanwhile.
                const std::string own = "10.78." + std::to_string(writer) + ".";
                // Round 0 uses .1 and .2 and round 29 uses .59 and .60, below the writer's own
                // third number, so no address is used twice and add has no duplicate to refuse.
                const std::string first = own + std::to_string(round * 2 + 1);
                const std::string second = own + std::to_string(round * 2 + 2);
                failures += runQuietly({"cards", "add", first}) != 0;
                failures += runQuietly({"cards", "add", second}) != 0;
                failures += runQuietly({"cards", "remove", first}) != 0;
                failures += runQuietly({"cards", "remove", second + ":5005"}) != 0;
            }
            // An exit code keeps only the low 8 bits, and a count of 256 would read as 0; the
            // limit keeps any failure visible. _exit also stops the child from going on into the
            // rest of the test program.
            _exit(std::min(failures, 100));
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "commands that failed";
    }
    // Each writer removed all it added. A lost write or a removal of the wrong row would leave a
    // card too many or take one of the fixed three.
    EXPECT_EQ(Listed(path), fixed);
}

struct FullDiskCase {
    const char* name;
    std::size_t cards;  // in Set.ini before
    std::size_t padTo;  // Set.ini's length before, made up by a key of its own; 0: as it is
    std::vector<std::string> args;
    int exitCode;
    std::size_t cardsAfter;  // the refused ones keep Set.ini byte for byte
};

// Where the folder refuses new files but Set.ini is writable, a change is written in
// place. On a full file system a change that needs more room is refused and leaves
// Set.ini byte for byte; one that needs none is made. The file system is a tmpfs of
// 64 KiB, filled up, in a mount namespace of the test's own; the command runs as
// nobody, for whom the tmpfs's root refuses new files.
TEST_F(CardsCliTest, OnAFullDiskARefusedChangeLeavesSetIniAsItWas) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounts a tmpfs: needs root";
    }
    chmod(dir.Path().c_str(), 0755);
    std::string hundred = "ip\n";
    for (int i = 1; i <= 100; ++i) {
        hundred += "10.0.2." + std::to_string(i) + "\n";
    }
    WriteBytes(dir.File("hundred.csv"), hundred);
    WriteBytes(dir.File("three.csv"), "ip\n10.0.3.1\n10.0.3.2\n10.0.3.3\n");
    // With pages of 4096 bytes, 39 cards take 3160 bytes and three more make 3400, which still
    // fits the page the file has. The add starts from 4090 bytes, so its new section needs a
    // second page, and there is none. A removal shortens the file, and port 6000 is as long as
    // 5005.
    const std::vector<FullDiskCase> cases = {
        {"import of 100 cards", 39, 0, {"cards", "import", dir.File("hundred.csv")}, 1, 39},
        {"an add past the file's last page", 40, 4090, {"cards", "add", "10.0.1.1"}, 1, 40},
        {"an import that fits the file's last page",
         39,
         0,
         {"cards", "import", dir.File("three.csv")},
         0,
         42},
        {"a removal", 39, 0, {"cards", "remove", "10.0.0.5"}, 0, 38},
        {"a change of as many bytes", 39, 0, {"cards", "modify", "0", "--port", "6000"}, 0, 39},
    };
    const std::string mountPoint = dir.File("full");
    const std::string settings = mountPoint + "/Set.ini";
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> addresses;
        for (std::size_t i = 1; i <= c.cards; ++i) {
            addresses.push_back("10.0.0." + std::to_string(i));
        }
        std::string before = CardsFile(addresses);
        if (c.padTo > 0) {
            // Leaves room for the key and at least one character of padding. Without it the
            // unsigned subtraction below could wrap to a huge length.
            ASSERT_LT(before.size() + 8, c.padTo);
            // The key goes right after the [INIT] line and takes 6 bytes besides its padding. With
            // 3241 bytes for 40 cards that gives 4090 - 3241 - 6 = 843 characters, and 3241 + 849
            // is 4090.
            before.insert(before.find("\r\n") + 2,
                          "Pad=" + std::string(c.padTo - before.size() - 6, 'x') + "\r\n");
            ASSERT_EQ(before.size(), c.padTo);
        }
        std::filesystem::create_directory(mountPoint);
        // The child takes the new namespace so that the test process keeps its own view of the
        // mounts. Making the whole tree private first keeps the tmpfs from spreading back to it.
        const pid_t child = fork();
        if (child == 0) {
            // The mount goes with the namespace when this process ends.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=64k,mode=0755") != 0) {
                // The exit codes 10 and 11 tell which part of the setup failed; the check in the
                // parent prints the raw wait status, here 2560.
                _exit(10);
            }
            // Written before the disk is filled, so the file already has its pages. Its owner
            // becomes nobody, while the folder stays root's with mode 0755: the command can write
            // the file but create none beside it.
            WriteBytes(settings, before);
            if (chown(settings.c_str(), 65534, 65534) != 0) {
                _exit(11);
            }
            const int filler = open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'f');
            // Writes whole pages until the file system has none left and write fails.
            while (write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
            // Changes only the child's copy of the fixture. In the parent, path still names the
            // file in the test's folder.
            path = settings;
            const Outcome outcome = Finish(Start(c.args, "/dev/null", "en", true));
            // The tmpfs cannot be seen from the parent, so the results go through files in the
            // test's folder, which lies outside it.
            WriteBytes(dir.File("exit.txt"), std::to_string(outcome.exitCode));
            WriteBytes(dir.File("err.txt"), outcome.err);
            WriteBytes(dir.File("after.ini"), ReadBytes(settings));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // In the parent's view this is an empty directory, since the tmpfs was mounted only in the
        // child. Removing it lets the next case create it again.
        std::filesystem::remove(mountPoint);
        const std::string err = ReadBytes(dir.File("err.txt"));
        EXPECT_EQ(ReadBytes(dir.File("exit.txt")), std::to_string(c.exitCode)) << err;
        const std::string after = ReadBytes(dir.File("after.ini"));
        // The copy is put at the fixture's own path so that CardStore can load and count the
        // cards.
        WriteBytes(path, after);
        EXPECT_EQ(Listed(path).size(), c.cardsAfter);
        if (c.exitCode != 0) {
            // The cards and the padding key are both compared here, so a file cut short or half
            // written would show even if its card count still matched.
            EXPECT_EQ(after, before);
            EXPECT_EQ(err, "lumochron-cli: " + settings + ": No space left on device\n");
        }
    }
}

// Card files to import are read up to 8 MiB; a longer one, or an endless input, is
// refused as a whole.
TEST_F(CardsCliTest, ImportReadsAtMostEightMebibytes) {
    // /dev/zero never ends, so the command finishes only if it stops reading at the limit. The
    // first case names it as the file to import, the second feeds it as standard input.
    for (const auto& [args, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"cards", "import", "/dev/zero"}, "/dev/null"},
             {{"cards", "import", "-"}, "/dev/zero"}}) {
        const Outcome outcome = Finish(Start(args, input));
        EXPECT_EQ(outcome.exitCode, 1) << input;
        EXPECT_NE(outcome.err.find(": longer than the limit of 8388608 bytes"), std::string::npos)
            << outcome.err;
    }
    // No settings file is created for an import that was refused.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
