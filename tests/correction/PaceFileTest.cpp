/*
 * Checks that the spacing between sends, once measured, survives in a small text file from one
 * program to the next on the same machine. The fixture gives each test its own temporary
 * directory, and the first tests write and read the file directly, with good and damaged text.
 * Later ones choose its path from the environment and run whole correction passes against a
 * simulated socket and clock, so the measured spacing is an exact number. Those passes share one
 * card list and one file, so their order matters: each starts from what the one before left.
 */
#include "correction/PaceFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/MachineIdentity.h"
#include "correction/IpPass.h"
#include "link/Frame.h"
#include "tests/support/FakeSocketApi.h"
#include "tests/support/TestClock.h"

namespace {

using namespace std::chrono_literals;

class PaceFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(directory); }

    void WriteText(const std::string& text) const { std::ofstream(path) << text; }

    // Declared before path and file, because members are initialised in this order and both are
    // built from it. mkdtemp rewrites the X's in place, hence the writable array.
    std::filesystem::path directory = [] {
        char pattern[] = "/tmp/pacefile-XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    // The state subdirectory does not exist yet, so the first Write has to create it.
    std::string path = (directory / "state" / "pace").string();
    PaceFile file{path, "machine-id 0123abcd"};
};

TEST_F(PaceFileTest, ReadsBackWhatItWroteMakingItsDirectory) {
    EXPECT_FALSE(file.Read()) << "no file yet";
    ASSERT_TRUE(file.Write(8125ns));
    EXPECT_EQ(file.Read(), SendSlots::Duration(8125ns));
    std::ifstream written(path);
    const std::string text{std::istreambuf_iterator<char>(written), {}};
    EXPECT_EQ(text, "lumochron pace 1\nmachine machine-id 0123abcd\nspacing_ns 8125\n");
    EXPECT_FALSE(PaceFile(path, "machine-id 4567ef01").Read()) << "another machine's";
    EXPECT_FALSE(PaceFile(path, "").Read()) << "a machine that cannot tell itself";
}

TEST_F(PaceFileTest, ADamagedFileIsIgnored) {
    // A good write first creates the directory, which WriteText's ofstream cannot do; each
    // WriteText then replaces the whole file.
    ASSERT_TRUE(file.Write(1us));
    const std::string machine = "machine machine-id 0123abcd\n";
    // Each text breaks one rule of the three-line format. The upper bound is exclusive: 1000000000
    // ns, exactly one second, is already refused. The binary text gives its length, 7, since its
    // leading zero byte would otherwise end the string at once.
    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"another format", "lumochron pace 2\n" + machine + "spacing_ns 8125\n"},
        {"cut short", "lumochron pace 1\n" + machine + "spacing_"},
        {"no number", "lumochron pace 1\n" + machine + "spacing_ns fast\n"},
        {"more than a number", "lumochron pace 1\n" + machine + "spacing_ns 8125us\n"},
        {"zero", "lumochron pace 1\n" + machine + "spacing_ns 0\n"},
        {"negative", "lumochron pace 1\n" + machine + "spacing_ns -5\n"},
        {"a second or more", "lumochron pace 1\n" + machine + "spacing_ns 1000000000\n"},
        {"binary", std::string("\0\x01\x02pace", 7)},
    };
    for (const auto& [name, text] : damaged) {
        WriteText(text);
        EXPECT_FALSE(file.Read()) << name;
    }
}

// Where the user's pace file goes, by the environment.
TEST(PaceFileOfThisUserTest, StateDirectoryThenXdgStateHomeThenHome) {
    struct Case {
        const char* stateDirectory;
        const char* xdgStateHome;
        const char* home;
        std::optional<std::string> path;
    };
    // A list in the first variable yields its first entry, a relative path is passed over for the
    // next source, and with none left there is no file.
    const Case cases[] = {
        {"/var/lib/lumochron:/var/lib/other", "/x", "/h", "/var/lib/lumochron/pace"},
        {nullptr, "/home/a/.state", "/home/a", "/home/a/.state/lumochron/pace"},
        {nullptr, nullptr, "/home/a", "/home/a/.local/state/lumochron/pace"},
        {"relative", "relative", "/home/a", "/home/a/.local/state/lumochron/pace"},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    const auto set = [](const char* name, const char* value) {
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    };
    for (const Case& c : cases) {
        set("STATE_DIRECTORY", c.stateDirectory);
        set("XDG_STATE_HOME", c.xdgStateHome);
        set("HOME", c.home);
        const std::optional<PaceFile> file = PaceFile::OfThisUser();
        EXPECT_EQ(file ? std::optional<std::string>(file->Path()) : std::nullopt, c.path)
            << (c.stateDirectory ? c.stateDirectory : "-") << " "
            << (c.xdgStateHome ? c.xdgStateHome : "-");
    }
}

// A reply as a card sends it.
std::vector<std::uint8_t> AckFrame() {
    const std::uint8_t ack[] = {0x07, 0x00};
    FrameBuffer frame{};
    const int length = BuildFrame(frame, ack, 2, kUdpCardAddress, kPcAddress);
    // Only the built length is sent, not the whole fixed buffer.
    return {frame.begin(), frame.begin() + length};
}

// Runs the worker to its end on the calling thread before reporting success, so sends happen one
// after another and the test clock is never advanced from two threads.
int StartOnCaller(pthread_t* thread, const pthread_attr_t*, void* (*)(void*), void* param) {
    *thread = pthread_self();
    CorrectionWorker(param);
    return 0;
}

// Two programs one after the other over the same cards: the second's first pass takes
// the spacing the first measured, not the one boundary for every card; a damaged or
// another machine's file leaves it there.
TEST_F(PaceFileTest, TheFirstPassOfTheNextProgramIsSpreadByTheKeptSpacing) {
    CardStore store((directory / "Set.ini").string());
    for (int i = 1; i <= 5; ++i) {
        ScreenInfo record;
        record.SetIp("10.78.0." + std::to_string(i));
        store.AppendCard(record);
    }
    FakeSocketApi sockets;
    TestClock clock;
    sockets.SetResponder([&](const FakeSocketApi::Sent& sent) {
        // Each send costs exactly 7 us of test time, which is the spacing the pass then measures.
        clock.Advance(7us);
        return std::vector<FakeSocketApi::Datagram>{{AckFrame(), sent.address}};
    });
    // Returns the spacing the pass itself used, not the one it measured and wrote for its
    // successor.
    const auto firstSpacing = [&](const PaceFile& kept) {
        IpPass pass(store, {}, sockets, clock, StartOnCaller);
        pass.KeepPaceIn(kept);
        pass.StartIpPass();
        while (pass.PassUnderWay()) {
            pass.HandleResults();
        }
        clock.Advance(2s);
        return pass.Slots().Spacing();
    };
    EXPECT_EQ(firstSpacing(file), SendSlots::Duration::zero()) << "nothing kept yet";
    EXPECT_EQ(file.Read(), SendSlots::Duration(7us));
    EXPECT_EQ(firstSpacing(file), SendSlots::Duration(7us));
    // 7000 / 32 is 218 in whole nanoseconds, and 7000 - 218 = 6782.
    EXPECT_EQ(file.Read(), SendSlots::Duration(6782ns)) << "kept up: a thirty-second less";

    EXPECT_EQ(firstSpacing(PaceFile(path, "machine-id 4567ef01")), SendSlots::Duration::zero());
    WriteText("lumochron pace 1\nmachine machine-id 0123abcd\nspacing_ns x\n");
    EXPECT_EQ(firstSpacing(file), SendSlots::Duration::zero());
}

TEST(MachineIdentityTest, NamesThisMachine) {
    const std::string identity = MachineIdentity();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_TRUE(identity.rfind("machine-id ", 0) == 0 || identity.rfind("host ", 0) == 0)
        << identity;
    // The identity must not vary between calls, or a kept file would be taken for another
    // machine's.
    EXPECT_EQ(identity, MachineIdentity());
}

}  // namespace
