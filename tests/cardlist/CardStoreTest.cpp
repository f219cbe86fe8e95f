/*
 * Checks CardStore against real Set.ini files in a temporary directory, mostly by comparing the
 * bytes left on disk. A test writes a file, loads it, changes the store and then looks at the
 * file, the store or a second store loaded from the same path. Between them the tests fix what
 * each operation may touch: the count in [INIT], the numbered [ScreenN] sections, and the copy
 * kept after a failed load. Startup settings share the [INIT] section, and status lists refer to
 * cards by the store's ids, so both are tested together with the store.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/IniFile.h"
#include "cardlist/CardStore.h"
#include "cardlist/StartupSettings.h"
#include "cardlist/StatusLists.h"
#include "tests/cardlist/NetworkCard.h"
#include "tests/cardlist/TempDir.h"

namespace {

// Uses the line ends and key order the store itself writes, so an expected file can be made by
// replacing a few texts. Type, port and address differ from card to card, which makes a mixed-up
// record visible.
const char* const kThreeCards =
    "[INIT]\r\nnCount=3\r\n"
    "[Screen1]\r\nCardType=21\r\nCommunicationMode=1\r\nNetPort=5005\r\nIpAddress=10.0.0.1\r\n"
    "[Screen2]\r\nCardType=22\r\nCommunicationMode=1\r\nNetPort=5006\r\nIpAddress=10.0.0.2\r\n"
    "[Screen3]\r\nCardType=31\r\nCommunicationMode=1\r\nNetPort=5007\r\nIpAddress=10.0.0.3\r\n";

class CardStoreTest : public testing::Test {
protected:
    std::string Load(const std::string& text) {
        WriteBytes(path, text);
        std::optional<LoadFailure> failure = store.LoadCardList();
        if (!failure) {
            return "ok";
        }
        return failure->unreadable ? "unreadable:" + *failure->unreadable
                                   : "bad:" + failure->badAddress;
    }

    // The order of these members matters: path is built from dir and store from path, and the
    // directory is destroyed last.
    TempDir dir;
    std::string path = dir.File("Set.ini");
    CardStore store{path};
};

TEST_F(CardStoreTest, MissingFileLoadsEmptyWithoutMessageAndWritesNothing) {
    // A missing file is an empty list, not a failure, and loading must not create it.
    EXPECT_EQ(store.LoadCardList(), std::nullopt);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    StartupSettings settings = LoadStartupSettings(path);
    EXPECT_EQ(settings.bStart, 0);
    EXPECT_EQ(settings.nSel, 0);
    EXPECT_EQ(settings.Timer, 0);
    EXPECT_EQ(settings.CorrectMode, 0);
}

struct LoadFailureCase {
    const char* name;
    std::string file;
    std::string message;  // the address text the failure reports
};

class CardStoreLoadFailureTest : public testing::TestWithParam<LoadFailureCase> {};

TEST_P(CardStoreLoadFailureTest, EmptiesTheStoreAndReportsTheAddress) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, GetParam().file);
    CardStore store(path);
    const std::optional<LoadFailure> failure = store.LoadCardList();
    ASSERT_TRUE(failure.has_value());
    // The file itself could be read; it is its content that failed, so just the address is
    // reported.
    EXPECT_EQ(failure->unreadable, std::nullopt);
    EXPECT_EQ(failure->badAddress, GetParam().message);
    // In the first two cases Screen1 is valid, yet it is dropped too: a load takes the whole list
    // or nothing.
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(ReadBytes(path), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardStoreLoadFailureTest,
    testing::Values(LoadFailureCase{"MissingSection",
                                    "[INIT]\nnCount=3\n[Screen1]\nIpAddress=10.0.0.1\n"
                                    "[Screen3]\nIpAddress=10.0.0.3\n",
                                    ""},
                    LoadFailureCase{"BadAddress",
                                    "[INIT]\nnCount=2\n[Screen1]\nIpAddress=10.0.0.1\n"
                                    "[Screen2]\nIpAddress=300.1.1.1\n",
                                    "300.1.1.1"},
                    LoadFailureCase{"MissingKey", "[INIT]\nnCount=1\n[Screen1]\nCardType=21\n", ""},
                    LoadFailureCase{
                        "NoCommentAfterAddress",
                        "[INIT]\nnCount=1\n[Screen1]\nIpAddress=192.168.1.1 ; card one\n",
                        "192.168.1.1 ; c"}),
    [](const testing::TestParamInfo<LoadFailureCase>& info) { return info.param.name; });

TEST_F(CardStoreTest, LoadsRecordsWithDefaultsForMissingKeys) {
    // Screen1 has just an address, so its other fields show the defaults. The address in Screen2
    // has 16 characters; it is cut to 15 before it is checked, which leaves the valid
    // 192.168.100.255.
    ASSERT_EQ(Load("[INIT]\nnCount=2\n"
                   "[Screen1]\nIpAddress=192.168.1.10\n"
                   "[Screen2]\nCardType=33\nNetPort=70000\nCommunicationMode=0\n"
                   "IpAddress=192.168.100.2555\n"),
              "ok");
    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.At(0).CardType, 1);
    EXPECT_EQ(store.At(0).CommunicationMode, 1);
    EXPECT_EQ(store.At(0).NetPort, 5005);
    EXPECT_EQ(store.At(0).SerialInterface, 0);
    EXPECT_EQ(store.At(0).BaudIndex, 0);
    EXPECT_EQ(store.At(0).Ip(), "192.168.1.10");
    EXPECT_EQ(store.At(1).CardType, 33);
    EXPECT_EQ(store.At(1).CommunicationMode, 0);
    EXPECT_EQ(store.At(1).NetPort, 70000);
    EXPECT_EQ(store.At(1).Ip(), "192.168.100.255");
}

TEST_F(CardStoreTest, ZeroOrNegativeCountLoadsNothing) {
    // Screen1 is present each time, so it is the count that decides and not the sections found.
    // The smallest 32-bit integer would turn into a huge number of cards if it were taken as
    // unsigned.
    for (const char* count : {"0", "-1", "-2147483648", ""}) {
        EXPECT_EQ(
            Load(std::string("[INIT]\nnCount=") + count + "\n[Screen1]\nIpAddress=10.0.0.1\n"),
            "ok");
        EXPECT_EQ(store.Count(), 0u) << count;
    }
}

TEST_F(CardStoreTest, AppendWritesOnlyTheCountAndTheNewSection) {
    // Screen3 lies beyond nCount=2, as a removal leaves it, so loading ignores it and the next
    // append has to reuse it.
    const std::string twoCards =
        "[INIT]\r\nnCount=2\r\n"
        "[Screen1]\r\nCardType=21\r\nCommunicationMode=1\r\nNetPort=5005\r\nIpAddress=10.0.0.1\r\n"
        "[Screen2]\r\nCardType=22\r\nCommunicationMode=1\r\nNetPort=5006\r\nIpAddress=10.0.0.2\r\n"
        "[Screen3]\r\nCardType=23\r\nCommunicationMode=1\r\nNetPort=1\r\nIpAddress=10.9.9.9\r\n";
    ASSERT_EQ(Load(twoCards), "ok");
    ASSERT_EQ(store.Count(), 2u);
    ASSERT_TRUE(store.AppendCard(NetworkCard(31, "10.0.0.3", 6000)));
    // The stale section is overwritten key by key in its place rather than added a second time.
    // The searched "NetPort=1\r" is one character longer than the 9 replaced, so the line end
    // stays.
    std::string expected = twoCards;
    expected.replace(expected.find("nCount=2"), 8, "nCount=3");
    expected.replace(expected.find("CardType=23"), 11, "CardType=31");
    expected.replace(expected.find("NetPort=1\r"), 9, "NetPort=6000");
    expected.replace(expected.find("10.9.9.9"), 8, "10.0.0.3");
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(CardStoreTest, FirstAppendCreatesTheFile) {
    ASSERT_EQ(store.LoadCardList(), std::nullopt);
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "192.168.1.100")));
    EXPECT_EQ(ReadBytes(path),
              "[INIT]\r\nnCount=1\r\n[Screen1]\r\nCardType=21\r\nCommunicationMode=1\r\n"
              "NetPort=5005\r\nIpAddress=192.168.1.100\r\n");
}

// Removing index 1 moves the third card down into Screen2 and sets nCount to 2. The old Screen3
// stays in the file as a second copy of that card, and the reload shows that the count hides it.
TEST_F(CardStoreTest, RemoveLeavesTheFormerLastSectionBehind) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    ASSERT_TRUE(store.RemoveCard(1));
    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.At(1).Ip(), "10.0.0.3");

    IniFile file = *IniFile::Read(path);
    EXPECT_EQ(file.GetInt("INIT", "nCount", -1), 2);
    EXPECT_EQ(file.GetString("Screen1", "IpAddress", "", 16), "10.0.0.1");
    for (const char* section : {"Screen2", "Screen3"}) {
        EXPECT_EQ(file.GetInt(section, "CardType", 0), 31) << section;
        EXPECT_EQ(file.GetInt(section, "NetPort", 0), 5007) << section;
        EXPECT_EQ(file.GetString(section, "IpAddress", "", 16), "10.0.0.3") << section;
    }
    CardStore reloaded(path);
    EXPECT_EQ(reloaded.LoadCardList(), std::nullopt);
    EXPECT_EQ(reloaded.Count(), 2u);
}

TEST_F(CardStoreTest, RemoveAndSaveRefuseAnIndexOutOfRange) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    // With three cards the last valid index is 2, so 3 is the first one refused; neither call may
    // touch the file.
    EXPECT_FALSE(store.RemoveCard(3));
    EXPECT_FALSE(store.SaveCard(3));
    EXPECT_EQ(store.Count(), 3u);
    EXPECT_EQ(ReadBytes(path), kThreeCards);
}

TEST_F(CardStoreTest, SaveWritesOneSectionAndNotTheCount) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    // Changing a record through At affects memory alone; the file changes when SaveCard writes
    // that section.
    store.At(1).SetIp("10.0.0.22");
    store.At(1).NetPort = 70000;
    ASSERT_TRUE(store.SaveCard(1));
    std::string expected = kThreeCards;
    expected.replace(expected.find("NetPort=5006"), 12, "NetPort=70000");
    expected.replace(expected.find("10.0.0.2\r"), 8, "10.0.0.22");
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(CardStoreTest, StoreOperationsKeepOtherProcessesEdits) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    // Changes [INIT] on disk after the store has loaded. The append must therefore work on the
    // file as it is now; writing back what was read at load time would lose these keys.
    ASSERT_TRUE(SaveStartupSettings(path, {1, 2, 0, 1}, "007"));
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.4")));
    StartupSettings settings = LoadStartupSettings(path);
    EXPECT_EQ(settings.bStart, 1);
    EXPECT_EQ(settings.nSel, 2);
    EXPECT_EQ(settings.CorrectMode, 1);
    EXPECT_EQ(settings.Timer, 7);
    // The timer is kept as the text that was given, zeros included, and becomes the number 7 only
    // when it is loaded.
    EXPECT_EQ(IniFile::Read(path)->GetString("INIT", "Timer", "", 16), "007");
}

TEST_F(CardStoreTest, StartupKeysAreWrittenInOrderWithTheTimerText) {
    // The 99 in the Timer field is not written: the separate text decides, here an empty one,
    // which loads as 0.
    ASSERT_TRUE(SaveStartupSettings(path, {1, 3, 99, 1}, ""));
    EXPECT_EQ(ReadBytes(path), "[INIT]\r\nbStart=1\r\nnSel=3\r\nCorrectMode=1\r\nTimer=\r\n");
    EXPECT_EQ(LoadStartupSettings(path).Timer, 0);
}

TEST_F(CardStoreTest, IdentitiesFollowTheRecordsAndAreNeverReused) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    const CardId first = store.IdAt(0);
    const CardId second = store.IdAt(1);
    const CardId third = store.IdAt(2);
    // Removing the middle card shifts the third from index 2 to 1, but its id stays the same. An
    // index held across a removal may mean another card, while an id finds its card or nothing.
    ASSERT_TRUE(store.RemoveCard(1));
    EXPECT_EQ(store.IndexOf(second), std::nullopt);
    EXPECT_EQ(store.IndexOf(first), 0u);
    EXPECT_EQ(store.IndexOf(third), 1u);
    // The new card has the address of the removed one and still gets a new id, so an old id cannot
    // come to mean it.
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.2")));
    EXPECT_NE(store.IdAt(2), first);
    EXPECT_NE(store.IdAt(2), second);
    EXPECT_NE(store.IdAt(2), third);
    EXPECT_EQ(store.IndexOf(store.IdAt(2)), 2u);
}

TEST_F(CardStoreTest, StatusListsAreLeftAloneByStoreChanges) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    StatusLists status;
    status.Begin({{store.IdAt(0), store.At(0).Ip()}, {store.IdAt(1), store.At(1).Ip()}});
    status.RecordSuccess(store.IdAt(0));
    ASSERT_TRUE(store.RemoveCard(1));
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.9")));
    ASSERT_EQ(status.Correcting().size(), 1u);
    EXPECT_EQ(status.Correcting()[0].ipAddress, "10.0.0.2");
    EXPECT_EQ(store.IndexOf(status.Correcting()[0].id), std::nullopt);
    EXPECT_EQ(status.Succeeded().size(), 1u);
}

// A Set.ini in the Windows private-profile format as Windows tools leave it: CRLF, a
// lower-case section name, blanks around '=', comments, and a comment in GBK.
TEST_F(CardStoreTest, WindowsFileLoadsAndAppendKeepsEveryUntouchedLine) {
    // Section and key names match in any case, [init] and NCount here, and blanks around '=' are
    // not part of the value. The keys of [SCREEN2] are also in another order than the store
    // writes.
    const std::string before =
        "; Lumochron\r\n"
        "[init]\r\n"
        "bStart=0\r\n"
        "NCount = 2\r\n"
        "\r\n"
        "; \xD6\xD0\xCE\xC4 \xBF\xA8\r\n"
        "[Screen1]\r\n"
        "CardType=21\r\n"
        "CommunicationMode=1\r\n"
        "NetPort=5005\r\n"
        "IpAddress=192.168.1.10\r\n"
        "[SCREEN2]\r\n"
        "IpAddress = 192.168.1.11\r\n"
        "CardType = 31\r\n";
    ASSERT_EQ(Load(before), "ok");
    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.At(1).Ip(), "192.168.1.11");
    EXPECT_EQ(store.At(1).CardType, 31);

    ASSERT_TRUE(store.AppendCard(NetworkCard(22, "192.168.1.12")));
    std::string expected = before;
    // The count line is rewritten with the key spelled as found but without the blanks. The rest
    // must come back byte for byte, also the GBK comment, which is not valid UTF-8.
    expected.replace(expected.find("NCount = 2"), 10, "NCount=3");
    expected +=
        "[Screen3]\r\nCardType=22\r\nCommunicationMode=1\r\nNetPort=5005\r\n"
        "IpAddress=192.168.1.12\r\n";
    EXPECT_EQ(ReadBytes(path), expected);

    CardStore reloaded(path);
    EXPECT_EQ(reloaded.LoadCardList(), std::nullopt);
    EXPECT_EQ(reloaded.Count(), 3u);
}

TEST_F(CardStoreTest, AfterALoadFailureTheNextAppendOverwritesScreen1) {
    ASSERT_EQ(Load("[INIT]\r\nnCount=2\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\nNetPort=1\r\n"
                   "[Screen2]\r\nIpAddress=300.1.1.1\r\n"),
              "bad:300.1.1.1");
    // The failed load left the store empty, so this card becomes number 1 and the count drops from
    // 2 to 1. Keys already in Screen1 are changed where they stand; the missing CardType and
    // CommunicationMode follow at the end of that section, and Screen2 is left as it was.
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.5")));
    EXPECT_EQ(ReadBytes(path),
              "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=10.0.0.5\r\nNetPort=5005\r\n"
              "CardType=21\r\nCommunicationMode=1\r\n"
              "[Screen2]\r\nIpAddress=300.1.1.1\r\n");
}

// The cards a failed load could not read are still in the file; the first write puts
// nCount and Screen1 over them, so the file as it was is kept beside it first.
TEST_F(CardStoreTest, AFailedLoadKeepsTheFileBeforeTheFirstWrite) {
    const std::string damaged =
        "[INIT]\r\nnCount=2\r\n[Screen1]\r\nIpAddress=10.0.0.1\r\n[Screen2]\r\nIpAddress=300.1.1."
        "1\r\n";
    const std::string backup = path + ".bak";
    ASSERT_EQ(store.BackupPath(), backup);
    ASSERT_EQ(Load(damaged), "bad:300.1.1.1");
    EXPECT_FALSE(std::filesystem::exists(backup)) << "kept before anything is written";

    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.5")));
    EXPECT_EQ(ReadBytes(backup), damaged);
    // The temporary name must be gone as well once the copy is in place.
    EXPECT_FALSE(std::filesystem::exists(backup + ".tmp"));
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.6")));
    EXPECT_EQ(ReadBytes(backup), damaged) << "later writes leave the copy alone";

    // The same file failing again (the window's keys were written, the cards not)
    // never replaces the copy kept of it.
    const std::string againDamaged = damaged + "[INIT]\r\nbStart=1\r\n";
    CardStore again(path);
    // The extra lines make this file differ from the first one, so a copy taken again would show
    // in the last comparison.
    WriteBytes(path, againDamaged);
    ASSERT_EQ(again.LoadCardList().value().badAddress, "300.1.1.1");
    ASSERT_TRUE(again.AppendCard(NetworkCard(21, "10.0.0.7")));
    EXPECT_EQ(ReadBytes(backup), damaged);
}

TEST_F(CardStoreTest, NothingIsWrittenWhenTheFileCannotBeKept) {
    const std::string damaged = "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=x\r\n";
    ASSERT_EQ(Load(damaged), "bad:x");
    // The copy cannot be made by a user who may write the file but not the directory
    // (as root: a child that becomes nobody; otherwise the directory made read-only).
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    // Root may write into a directory whatever its mode, so a read-only directory would not stop
    // the copy from being made.
    if (geteuid() == 0) {
        // Others may enter the directory and reach the file but not create a name in it.
        chmod(dir.Path().c_str(), 0755);
        const pid_t child = fork();
        if (child == 0) {
            CardStore other(path);
            // The group goes first: after setuid the process has no right left to change it.
            const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
            // Exit code 0 means that the rights were dropped, the load failed and the append was
            // refused. _exit ends the child without running the destructors and test reporting it
            // inherited from the parent.
            _exit(dropped && other.LoadCardList() && !other.AppendCard(NetworkCard(21, "10.0.0.5"))
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        chmod(dir.Path().c_str(), 0555);
        EXPECT_FALSE(store.AppendCard(NetworkCard(21, "10.0.0.5")));
        // Gives the right back, so the append at the end can make its copy.
        chmod(dir.Path().c_str(), 0700);
    }
    EXPECT_EQ(ReadBytes(path), damaged);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));

    // The same store still owes the copy: as soon as the directory allows it, the next append
    // keeps the damaged file first and then writes.
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.6")));
    EXPECT_EQ(ReadBytes(path + ".bak"), damaged);
}

TEST_F(CardStoreTest, ALoadThatSucceedsKeepsNoCopy) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    ASSERT_TRUE(store.AppendCard(NetworkCard(21, "10.0.0.5")));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

TEST_F(CardStoreTest, AppendingManyIsOneReplacementWithTheFileOfOneByOne) {
    ASSERT_EQ(Load(kThreeCards), "ok");
    std::vector<ScreenInfo> cards;
    for (int i = 0; i < 40; ++i) {
        cards.push_back(NetworkCard(
            21 + i % 3, ("10.1." + std::to_string(i / 20) + "." + std::to_string(i % 20)).c_str(),
            5005 + i));
    }
    const std::string oneByOnePath = dir.File("OneByOne.ini");
    WriteBytes(oneByOnePath, kThreeCards);
    CardStore oneByOne(oneByOnePath);
    ASSERT_EQ(oneByOne.LoadCardList(), std::nullopt);
    for (const ScreenInfo& card : cards) {
        ASSERT_TRUE(oneByOne.AppendCard(card));
    }

    // Non-blocking, so that the read loop below ends once no event is left instead of waiting for
    // more.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // A file replaced by renaming another onto it gives one moved-to event for its name. The watch
    // has to start before AppendCards, or the event is missed.
    ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_MOVED_TO), 0);
    ASSERT_TRUE(store.AppendCards(cards));
    int replacements = 0;
    // The bytes are read as inotify_event records, so the buffer needs their alignment.
    alignas(inotify_event) char events[4096];
    for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            replacements += std::string(event->name) == "Set.ini" ? 1 : 0;
            // Records vary in length: a fixed header and then len bytes of name, padding included.
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);

    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(store.Count(), 43u);
    EXPECT_EQ(ReadBytes(path), ReadBytes(oneByOnePath));
}

TEST(ScreenInfoTest, SetIpKeepsAtMostFifteenCharacters) {
    ScreenInfo record;
    // One character too many: the last 5 is dropped without an error, since index 15 is kept for
    // the terminating zero.
    record.SetIp("192.168.100.2555");
    EXPECT_EQ(record.Ip(), "192.168.100.255");
    record.SetIp("1.2.3.4");
    EXPECT_EQ(record.Ip(), "1.2.3.4");
    EXPECT_EQ(record.IpAddress[15], '\0');
}

// The copy of a settings file that failed to load is as private as the file.
TEST(CardStoreBackupTest, TheKeptCopyHasThePermissionsOfTheFile) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    WriteBytes(path, "[INIT]\r\nnCount=1\r\n[Screen1]\r\nIpAddress=x\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // Under this mask a file created in the usual way gets mode 0644, so a copy with 0600 must
    // have taken its mode from the original.
    const mode_t umaskBefore = umask(022);
    CardStore store(path);
    // LoadCardList returns a value when it fails, so this asserts the failure that makes the store
    // keep a copy.
    ASSERT_TRUE(store.LoadCardList());
    ScreenInfo card;
    card.SetIp("10.0.0.1");
    EXPECT_TRUE(store.AppendCard(card));
    // The mask belongs to the whole process and would otherwise carry over into later tests.
    umask(umaskBefore);
    struct stat info {};
    ASSERT_EQ(stat(store.BackupPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
