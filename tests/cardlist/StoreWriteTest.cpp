#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "base/IniFile.h"
#include "cardlist/CardStore.h"
#include "cardlist/StartupSettings.h"
#include "tests/cardlist/TempDir.h"

// The store writer of this build (made by the build).
extern const char kStoreWriterProgram[];

namespace {

// Starts the writer on path and waits until it says it is at work, so that a kill after
// it hits the writing and not a program still starting up (which a sanitizer's start-up
// makes long). Returns its pid, or -1.
pid_t StartWriter(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    char* const argv[] = {const_cast<char*>(kStoreWriterProgram), const_cast<char*>(path.c_str()),
                          nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, kStoreWriterProgram, &actions, nullptr, argv, environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    pollfd started{ready[0], POLLIN, 0};
    char byte = 0;
    if (pid > 0 && (poll(&started, 1, 10000) != 1 || read(ready[0], &byte, 1) != 1)) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    close(ready[0]);
    return pid;
}

// Checks that the file is a whole one: every card section the writer ever made
// (sections are never deleted) has all four keys, the last line is complete, and
// the card list loads.
void ExpectWholeFile(const std::string& path, int& sectionsSeen) {
    std::string text = ReadBytes(path);
    ASSERT_TRUE(text.ends_with("\r\n")) << "cut off: ..." << text.substr(text.size() - 40);
    IniFile file(text);
    int sections = 0;
    while (file.GetString("Screen" + std::to_string(sections + 1), "IpAddress", "", 16) != "") {
        ++sections;
    }
    ASSERT_GE(sections, sectionsSeen) << "card sections were lost";
    sectionsSeen = sections;
    for (int number = 1; number <= sections; ++number) {
        std::string section = "Screen" + std::to_string(number);
        for (const char* key : {"CardType", "CommunicationMode", "NetPort"}) {
            ASSERT_NE(file.GetInt(section, key, -1), -1) << section << " " << key;
        }
    }
    CardStore store(path);
    ASSERT_EQ(store.LoadCardList(), std::nullopt);
    ASSERT_EQ(static_cast<std::int32_t>(store.Count()), file.GetInt("INIT", "nCount", 0));
}

TEST(StoreWriteTest, KilledWriterLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayMicroseconds(0, 40000);
    int sectionsSeen = 0;
    std::set<std::string> versions;

    // At least 200 kills; on a busy machine a writer gets less done before its kill, so
    // more kills follow until enough versions were seen, up to a bound.
    for (int kill = 0; kill < 200 || (versions.size() <= 10 && kill < 2000); ++kill) {
        const pid_t pid = StartWriter(path);
        ASSERT_GT(pid, 0) << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFEXITED(status)) << "writer ended by itself with " << WEXITSTATUS(status);

        if (std::filesystem::exists(path)) {
            ExpectWholeFile(path, sectionsSeen);
            if (HasFatalFailure()) {
                return;
            }
            versions.insert(ReadBytes(path));
        }
        // At most the one temporary file a killed writer left; the next writer removes
        // it, so they never pile up.
        int temporaries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "Set.ini" || name.starts_with("Set.ini.tmp-")) << name;
            temporaries += name != "Set.ini";
        }
        ASSERT_LE(temporaries, 1);
    }
    // The kills hit writers at work, not only ones still starting up.
    EXPECT_GT(versions.size(), 10u);
    std::cout << "[          ] " << versions.size() << " file versions seen, " << sectionsSeen
              << " card sections\n";
}

TEST(StoreWriteTest, ConcurrentWritersLoseNoChange) {
    TempDir dir;
    const std::string path = dir.File("Set.ini");
    constexpr int kRounds = 100;
    std::thread settingsWriter([&] {
        for (int round = 1; round <= kRounds; ++round) {
            EXPECT_TRUE(SaveStartupSettings(path, {1, 1, 0, 1}, std::to_string(round)));
        }
    });
    CardStore store(path);
    for (int round = 1; round <= kRounds; ++round) {
        ScreenInfo record;
        record.SetIp("10.78.0." + std::to_string(round));
        EXPECT_TRUE(store.AppendCard(record));
    }
    settingsWriter.join();

    CardStore reloaded(path);
    ASSERT_EQ(reloaded.LoadCardList(), std::nullopt);
    EXPECT_EQ(reloaded.Count(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(LoadStartupSettings(path).Timer, kRounds);
}

}  // namespace
