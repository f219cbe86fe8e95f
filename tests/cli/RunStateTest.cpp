#include "cli/RunState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What run writes, status reads back as it was: a run just started, one whose
// broadcast went out, one whose pass is under way, one whose pass has ended.
TEST(RunStateTest, WhatIsWrittenIsReadBack) {
    RunState started;
    started.pid = 4242;
    started.processStart = 123456789012;
    started.settings = "/etc/lumochron/Set.ini";
    started.mode = "broadcast";
    started.intervalSeconds = 2147483646;
    started.requireSync = true;
    RunState broadcast = started;
    broadcast.lastBroadcast = 1715953509.0;
    RunState underWay = started;
    underWay.mode = "ip";
    underWay.lastPass = RunState::Pass{};
    underWay.lastPass->started = 1715953509.25;
    underWay.lastPass->cards = 3;
    RunState ended = underWay;
    ended.lastPass->ended = 1715953511;
    ended.lastPass->succeeded = 2;
    ended.lastPass->failed = 1;
    for (const RunState& state : {started, broadcast, underWay, ended}) {
        const std::string text = RunStateFileText(state);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(ReadRunState(text), state) << text;
    }
}

}  // namespace
