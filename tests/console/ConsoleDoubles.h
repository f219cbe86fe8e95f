#pragma once

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include "console/SchedulerWindow.h"
#include "link/Clock.h"

// A clock the test sets; safe to read from worker threads while the test moves it.
class TestClock : public Clock {
public:
    // 2024-05-17 13:45:09, a Friday.
    static constexpr std::time_t kFriday = 1715953509;

    explicit TestClock(std::time_t now = kFriday) : m_now(now) {}
    std::tm LocalNow() const override {
        const std::time_t now = m_now.load();
        std::tm local{};
        gmtime_r(&now, &local);
        return local;
    }
    void Advance(std::time_t seconds) { m_now += seconds; }

private:
    std::atomic<std::time_t> m_now;
};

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
    void ShowWarning(int textId, int captionId) override {
        calls.push_back("warning " + std::to_string(textId) + " " + std::to_string(captionId));
    }
    void ResetIntervalText() override { calls.push_back("interval text 10"); }
    void SaveSettings() override { calls.push_back("save"); }

    std::vector<std::string> calls;
    std::string timeLine;
    std::string statusLine;
    int armedMs = 0;
};
