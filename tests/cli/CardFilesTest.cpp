// cards import and cards export, in-process on settings files of their own.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cardlist/CardStore.h"
#include "cli/CliContext.h"
#include "cli/CommandLine.h"
#include "link/CardModel.h"
#include "tests/cardlist/TempDir.h"
#include "tests/cli/CliRun.h"

namespace {

constexpr const char* kOneCard =
    "[INIT]\r\nnCount=1\r\n[Screen1]\r\nCardType=21\r\n"
    "CommunicationMode=1\r\nNetPort=5005\r\nIpAddress=10.0.0.1\r\n";

// How often a file of the directory was replaced (renamed over), from the moment it
// was made.
class ReplacementWatch {
public:
    // Watches from construction on, so a test makes it after its own writes and just before the
    // command. IN_NONBLOCK lets Of stop when the queue is empty; without it the last read would
    // wait for ever.
    explicit ReplacementWatch(const std::filesystem::path& directory)
        : m_fd(inotify_init1(IN_NONBLOCK)) {
        // IN_MOVED_TO is raised by a rename onto a name in the directory and not by writing in
        // place, so the count tells the two ways of saving apart.
        inotify_add_watch(m_fd, directory.c_str(), IN_MOVED_TO);
    }
    // Closing the inotify descriptor also ends its watch.
    ~ReplacementWatch() { close(m_fd); }
    // Copies are ruled out because two objects would close the same descriptor.
    ReplacementWatch(const ReplacementWatch&) = delete;
    ReplacementWatch& operator=(const ReplacementWatch&) = delete;

    // Drains the queued events, adds those for name to the running total and returns it. Events
    // for other names are read and dropped, so one watch can answer for one name only; the tests
    // ask each watch for a single file.
    int Of(const std::string& name) {
        // The buffer is read through an inotify_event pointer, so it needs that type's alignment.
        // A read hands over whole events, as many as fit.
        alignas(inotify_event) char events[4096];
        // On an empty queue the read gives -1, which ends the loop like a length of 0 would.
        for (ssize_t length; (length = read(m_fd, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The kernel pads the name with null bytes, so it is compared as a C string and
                // not by event->len.
                m_counts += name == event->name ? 1 : 0;
                // Records differ in length: the fixed header is followed by len bytes of name and
                // padding. Stepping by the header alone would land inside the name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_counts;
    }

private:
    int m_fd;
    int m_counts = 0;
};

// Gives every test a directory of its own and the path of a Set.ini in it. The file does not exist
// until the test writes it or a command creates it.
class CardFilesTest : public testing::Test {
protected:
    // lumochron-cli --lang LANG --config Set.ini WORDS...
    CliRun Cli(std::vector<std::string> words, const char* language = "en") {
        // The global options go in front of the verb. The language is always given, so the
        // expected texts do not hang on a default.
        words.insert(words.begin(), {"--lang", language, "--config", settings});
        return RunCli(words);
    }

    // Writes text as cards.txt and returns its path. The name is fixed, so a second call
    // overwrites the first file, and the expected messages can begin with it.
    std::string Import(const std::string& text) {
        const std::string path = dir.File("cards.txt");
        WriteBytes(path, text);
        return path;
    }

    // Must stay declared before settings, whose initialiser asks it for a path.
    TempDir dir;
    std::string settings = dir.File("Set.ini");
};

// One import that must fail: file holds the text of the card file, not its name, and lines holds
// parts of the messages, not whole lines.
struct RefusedCase {
    const char* name;
    const char* language;
    std::string file;
    std::vector<std::string> lines;  // what standard error must say, in this order
};

// A file with any card refused adds none, names the line of each and leaves Set.ini
// as it was, byte for byte; duplicates are named too.
TEST_F(CardFilesTest, RefusedInputChangesNothingAndNamesEachLine) {
    const RefusedCase cases[] = {
        {"bad address",
         "en",
         "ip,model,port\n10.0.0.2,LM2100,5005\n192.168.1.300,LM2100,5005\n",
         {"cards.txt: line 3: IP address error: \"192.168.1.300\""}},
        {"port 0", "en", "ip,port\n\n10.0.0.2,0\n", {"cards.txt: line 3: Please input Port"}},
        {"unknown model",
         "en",
         "ip,model\n10.0.0.2,LM9900\n",
         {"cards.txt: line 2: unknown model \"LM9900\""}},
        {"malformed line",
         "en",
         "ip,model,port\n10.0.0.2,LM2100,5005,extra\n\"10.0.0.3,LM2100,5005\n",
         {"cards.txt: line 2: expected 3 fields, found 4", "cards.txt: line 3: an unclosed quote"}},
        {"every refusal with the duplicates, in line order",
         "en",
         "ip,model,port\n10.0.0.1,LM2100,5005\n10.0.0.2,LM2100,\n10.0.0.2,LM2100,5005\n"
         "10.0.0.2,LM2100,6000\n",
         {"cards.txt: line 2: 10.0.0.1: The IP has a control card to use",
          "cards.txt: line 3: Please input Port",
          "cards.txt: line 5: 10.0.0.2: The IP has a control card to use",
          "Nothing was imported: 1 refused (--skip-bad imports the other cards)."}},
        {"bad JSON",
         "en",
         "[\n  {\"ip\": \"10.0.0.2\"},\n  {\"ip\": \n]\n",
         {"cards.txt: line 4: not valid JSON", "Nothing was imported."}},
        {"JSON card of a wrong kind",
         "en",
         "[\n  {\"ip\": \"10.0.0.2\"},\n  {\"ip\": \"10.0.0.3\", \"port\": true}\n]\n",
         {"cards.txt: line 3: \"port\" must be a text or a number"}},
        {"the string table's texts in Chinese",
         "zh",
         "ip,model,port\n10.0.0.1,LM2100,5005\n10.0.0.2,LM2100,0\n1.2.3,LM2100,5005\n",
         {"cards.txt：第 2 行：10.0.0.1: 该IP已经有控制卡使用", "cards.txt：第 3 行：请填写端口号",
          "cards.txt：第 4 行：IP地址错误: \"1.2.3\"",
          "没有导入任何控制卡：2 个被拒绝（--skip-bad 可导入其余控制卡）。"}},
        {"the card file's own refusals in Chinese",
         "zh",
         "ip,model,port\n10.0.0.2,LM9999,5005\n10.0.0.3,LM2100,50x\n10.0.0.4,LM2100\n"
         "10.0.0.5,LM2100,99999999999\n",
         {"cards.txt：第 2 行：未知的型号“LM9999”（应为 LM2100 .. LM3300 或 21 .. 33）",
          "cards.txt：第 3 行：端口“50x”不是数字", "cards.txt：第 4 行：应有 3 个字段，实有 2 个",
          "cards.txt：第 5 行：端口 99999999999 超出范围"}},
        {"a bad JSON card in Chinese",
         "zh",
         "[\n  {\"ip\": \"10.0.0.2\", \"colour\": 1},\n  {\"port\": 5005}\n]\n",
         {"cards.txt：第 2 行：未知的字段“colour”", "cards.txt：第 3 行：控制卡没有“ip”"}},
        {"no header", "en", "10.0.0.2,LM2100,5005\n", {"cards.txt: line 1: the header"}},
        {"empty file", "en", "", {"cards.txt: the file is empty"}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so each puts the single card back first.
        WriteBytes(settings, kOneCard);
        const CliRun run = Cli({"cards", "import", Import(c.file)}, c.language);
        EXPECT_EQ(run.exitCode, kExitFailure);
        EXPECT_EQ(run.out, "");
        // The search for each text starts behind the one found before, which is what checks the
        // order. After a miss the position stays, so the remaining texts are still looked for.
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = run.err.find(line, from);
            EXPECT_NE(found, std::string::npos) << line << "\n" << run.err;
            from = found == std::string::npos ? from : found + line.size();
        }
        EXPECT_EQ(ReadBytes(settings), kOneCard);
        // A refused import must not leave a half-done save beside the settings either.
        EXPECT_FALSE(std::filesystem::exists(settings + ".tmp"));
    }
}

// Duplicates alone are skipped and the rest added; --skip-bad adds the good cards of a
// file with refused ones.
TEST_F(CardFilesTest, DuplicatesAreSkippedAndSkipBadAddsTheGoodCards) {
    const std::string file =
        "ip,model,port\n10.0.0.1,LM3100,6000\n10.0.0.2,LM3100,6000\n10.0.0.3,LM9900,6000\n"
        "10.0.0.2,LM2200,5005\n10.0.0.4,,7000\n";
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> extra;
        std::string summary;
        std::string list;
    } cases[] = {
        {"duplicates only",
         "ip\n10.0.0.1\n10.0.0.5\n10.0.0.5\n",
         {},
         "added 1, skipped 2 duplicates\n",
         "0      LM2100  10.0.0.1    5005\n"
         "1      LM2100  10.0.0.5    5005\n"},
        {"--skip-bad",
         file,
         {"--skip-bad"},
         "added 2, skipped 2 duplicates and 1 refused\n",
         "0      LM2100  10.0.0.1    5005\n"
         "1      LM3100  10.0.0.2    6000\n"
         "2      LM2100  10.0.0.4    7000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(settings, kOneCard);
        std::vector<std::string> words = {"cards", "import", Import(c.file)};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        // Made after the test has written its files, so that it sees only what the import does.
        ReplacementWatch watch(dir.Path());
        const CliRun run = Cli(words);
        EXPECT_EQ(run.exitCode, kExitOk) << run.err;
        EXPECT_EQ(run.out, c.summary);
        // One replacement shows that the cards are saved together and not one by one.
        EXPECT_EQ(watch.Of("Set.ini"), 1);
        EXPECT_EQ(Cli({"cards", "list"}).out, "Index  Type    IP address  Port\n" + c.list);
    }
    const CliRun skipped = Cli({"cards", "import", Import(file), "--skip-bad"});
    EXPECT_EQ(skipped.err,
              dir.File("cards.txt") + ": line 2: 10.0.0.1: The IP has a control card to use\n" +
                  dir.File("cards.txt") + ": line 3: 10.0.0.2: The IP has a control card to use\n" +
                  dir.File("cards.txt") +
                  ": line 4: unknown model \"LM9900\" (LM2100 .. LM3300 "
                  "or 21 .. 33)\n" +
                  dir.File("cards.txt") + ": line 5: 10.0.0.2: The IP has a control card to use\n" +
                  dir.File("cards.txt") + ": line 6: 10.0.0.4: The IP has a control card to use\n");
    EXPECT_EQ(skipped.out, "added 0, skipped 4 duplicates and 1 refused\n");

    // Nothing new to add leaves the file alone.
    const std::string before = ReadBytes(settings);
    ReplacementWatch watch(dir.Path());
    EXPECT_EQ(Cli({"cards", "import", Import("ip\n10.0.0.1\n")}).exitCode, kExitOk);
    // The bytes alone would not show a file replaced by an equal one; the watch does.
    EXPECT_EQ(watch.Of("Set.ini"), 0);
    EXPECT_EQ(ReadBytes(settings), before);
}

// 1,000 cards go out and come back into an empty list in one replacement of
// Set.ini, which then holds what the list it came from holds, byte for byte.
TEST_F(CardFilesTest, ThousandCardsRoundTripInOneReplacement) {
    const std::string source = dir.File("Source.ini");
    {
        // The store lives only in this block and is gone before the export reads Source.ini.
        CardStore store(source);
        std::vector<ScreenInfo> cards(1000);
        for (std::size_t i = 0; i < cards.size(); ++i) {
            // Goes round the first six models, so the table needs at least six entries.
            cards[i].CardType = kCardModels[i % 6].family;
            cards[i].CommunicationMode = 1;
            cards[i].NetPort = static_cast<std::int32_t>(5000 + i);
            cards[i].SetIp("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
        }
        ASSERT_TRUE(store.AppendCards(cards));
    }
    for (const char* format : {"--csv", "--json"}) {
        SCOPED_TRACE(format);
        // Each format starts without a settings file, which is why the import below reports
        // creating one.
        std::filesystem::remove(settings);
        // The ending names neither format and the import gets no option, so the import has to tell
        // CSV from JSON by the content.
        const std::string exported = dir.File("cards.out");
        const std::vector<std::string> words = {"--config", source, "cards",
                                                "export",   format, exported};
        // Called directly because Cli would name Set.ini, while this export reads Source.ini.
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(RunCommandLine(words, out, err), kExitOk) << err.str();
        EXPECT_EQ(out.str(), "");

        ReplacementWatch watch(dir.Path());
        const CliRun imported = Cli({"cards", "import", exported});
        EXPECT_EQ(imported.exitCode, kExitOk) << imported.err;
        EXPECT_EQ(imported.out, "added 1000, skipped 0 duplicates\n");
        EXPECT_EQ(imported.err, "created the settings file " + settings + "\n");
        EXPECT_EQ(watch.Of("Set.ini"), 1);
        EXPECT_EQ(ReadBytes(settings), ReadBytes(source));
        // Exporting the imported list again, this time to standard output, must give the text of
        // the first export.
        EXPECT_EQ(Cli({"cards", "export", format}).out, ReadBytes(exported));
    }
}

// The format follows --json and --csv, else the file's name, else CSV; "-" and no
// file are standard output.
TEST_F(CardFilesTest, ExportFormatAndWhereItGoes) {
    WriteBytes(settings, kOneCard);
    const std::string csv = "ip,model,port\n10.0.0.1,LM2100,5005\n";
    const std::string json = "[\n  {\"ip\":\"10.0.0.1\",\"model\":\"LM2100\",\"port\":5005}\n]\n";
    // An option beats the name (b.json with --csv), the ending is matched without regard to case
    // (a.JSON), and an ending of neither kind gives CSV (d.txt). The test makes no directory sub;
    // the export still has to succeed there.
    const struct {
        std::vector<std::string> words;
        std::string file;  // empty: standard output
        std::string text;
    } cases[] = {
        {{}, "", csv},
        {{"-"}, "", csv},
        {{"--json"}, "", json},
        {{"--csv", "-"}, "", csv},
        {{"a.JSON"}, "a.JSON", json},
        {{"b.json", "--csv"}, "b.json", csv},
        {{"--json", "c.csv"}, "c.csv", json},
        {{"sub/d.txt"}, "sub/d.txt", csv},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"cards", "export"};
        for (const std::string& word : c.words) {
            // A word with a dot is taken as a file name and moved into the test's directory;
            // options and "-" have none and pass unchanged. A file name without a dot would end up
            // in the current directory.
            words.push_back(word.find('.') == std::string::npos ? word : dir.File(word));
        }
        SCOPED_TRACE(words.back());
        const CliRun run = Cli(words);
        EXPECT_EQ(run.exitCode, kExitOk) << run.err;
        EXPECT_EQ(run.err, "");
        // The text goes to one place only: with a file named, standard output stays empty.
        EXPECT_EQ(run.out, c.file.empty() ? c.text : "");
        if (!c.file.empty()) {
            EXPECT_EQ(ReadBytes(dir.File(c.file)), c.text);
        }
    }
    EXPECT_EQ(ReadBytes(settings), kOneCard);
}

// A settings file that failed to load exports nothing and overwrites no file; an
// import still adds its cards, after the file is kept, and exits 1 as add does.
TEST_F(CardFilesTest, ASettingsFileThatFailedToLoad) {
    const std::string bad = "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=300.1.1.1\r\n";
    WriteBytes(settings, bad);
    const std::string kept = dir.File("kept.csv");
    // A file with content shows whether a failing export empties its target before it finds out.
    WriteBytes(kept, "kept\n");

    const CliRun exported = Cli({"cards", "export", kept});
    EXPECT_EQ(exported.exitCode, kExitFailure);
    EXPECT_TRUE(
        exported.err.starts_with("the card list has an address that is not valid: 300.1.1.1\n"))
        << exported.err;
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(ReadBytes(kept), "kept\n");
    EXPECT_EQ(Cli({"cards", "export"}).out, "");

    // Exit code 1 does not mean that nothing was added here: the summary counts the card and the
    // file holds it.
    const CliRun imported = Cli({"cards", "import", Import("ip\n10.0.0.5\n")});
    EXPECT_EQ(imported.exitCode, kExitFailure);
    EXPECT_EQ(imported.out, "added 1, skipped 0 duplicates\n");
    EXPECT_EQ(ReadBytes(settings + ".bak"), bad);
    // The new Set.ini loads again and holds the imported card alone; the entry that could not be
    // loaded lives on only in Set.ini.bak.
    EXPECT_EQ(Cli({"cards", "export"}).out, "ip,model,port\n10.0.0.5,LM2100,5005\n");
}

// Three failures of the file system: a file that is not there, a directory given as the card file,
// and a path that goes through the file Set.ini as if it were a directory. Each must end with the
// path and the system's reason, and the settings must stay as they were.
TEST_F(CardFilesTest, FilesThatCannotBeReadOrWritten) {
    WriteBytes(settings, kOneCard);
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"cards", "import", dir.File("none.csv")},
         "lumochron-cli: cannot read " + dir.File("none.csv") + ": No such file or directory\n"},
        {{"cards", "import", dir.Path().string()},
         "lumochron-cli: cannot read " + dir.Path().string() + ": Is a directory\n"},
        {{"cards", "export", dir.File("Set.ini/x.csv")},
         "lumochron-cli: " + dir.File("Set.ini/x.csv") + ": Not a directory\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.words);
        EXPECT_EQ(run.exitCode, kExitFailure) << c.words.back();
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadBytes(settings), kOneCard);
}

}  // namespace
