#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/ClockSync.h"
#include "console/SchedulerWindow.h"
#include "tests/support/TestClock.h"

// Records every call of the scheduler into its window, in order, as short texts.
class RecordingWindow : public SchedulerWindow {
public:
    void SetTimeLine(const std::string& text) override {
        timeLine = text;
        calls.push_back("time " + text);
    }
    void SetStatusLine(const std::string& text) override {
        statusLine = text;
        calls.push_back("status " + text);
    }
    void SetClockWarning(const std::string& text) override { clockWarning = text; }
    void SetAutoCorrectCaption(const std::string& text) override {
        calls.push_back("caption " + text);
    }
    void EnableControl(int id, bool enable) override {
        calls.push_back("enable " + std::to_string(id) + (enable ? " on" : " off"));
    }
    void ArmIntervalTimer(int periodMs) override {
        armedMs = periodMs;
        calls.push_back("arm " + std::to_string(periodMs));
    }
    void DisarmIntervalTimer() override {
        armedMs = 0;
        calls.push_back("disarm");
    }
    void ArmBoundaryTimer(int delayMs) override {
        boundaryMs = delayMs;
        calls.push_back("boundary in " + std::to_string(delayMs));
    }
    void ShowWarning(int textId, int captionId) override {
        calls.push_back("warning " + std::to_string(textId) + " " + std::to_string(captionId));
    }
    void ResetIntervalText() override { calls.push_back("interval text 10"); }
    void SaveSettings() override { calls.push_back("save"); }

    std::vector<std::string> calls;
    std::string timeLine;
    std::string statusLine;
    std::string clockWarning;
    int armedMs = 0;
    std::optional<int> boundaryMs;  // the boundary timer's shot not yet fired
};

// The kernel's word on the PC clock, as the test sets it.
class TestClockSync : public ClockSync {
public:
    ClockSyncState Read() const override { return state; }
    // Starts out synchronised, so only tests about synchronisation need to touch it.
    ClockSyncState state{true, 1000, 500};
};

// Counts the corrections instead of sending them; a broadcast leaves while
// broadcastsLeave.
class CountingSender : public CorrectionSender {
public:
    bool SendBroadcastTime() override {
        // Counts attempts, also those that return false: eleven sends that cannot leave make
        // eleven.
        ++broadcasts;
        return broadcastsLeave;
    }
    // Leaves underWay alone; a test that wants a pass in progress sets that flag itself.
    void StartIpPass() override { ++passes; }
    bool PassUnderWay() const override { return underWay; }

    int broadcasts = 0;
    int passes = 0;
    bool underWay = false;
    bool broadcastsLeave = true;
};
