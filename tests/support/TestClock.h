#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

#include "link/Clock.h"

// A clock the test sets; safe to read from worker threads while the test moves it.
// Local time is UTC shifted by the offset the test gives. WaitUntil does not sleep:
// it records the moment waited for and moves the clock there.
class TestClock : public Clock {
public:
    // 2024-05-17 13:45:09, a Friday.
    static constexpr std::time_t kFriday = 1715953509;

    explicit TestClock(std::time_t now = kFriday) { Set(TimePoint(std::chrono::seconds(now))); }

    std::tm LocalAt(TimePoint when) const override {
        const std::time_t now =
            std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when)) +
            m_offset.load();
        // Broken down by the calendar of <chrono>, the same on every system.
        const auto seconds = std::chrono::sys_seconds(std::chrono::seconds(now));
        const auto day = std::chrono::floor<std::chrono::days>(seconds);
        const std::chrono::year_month_day date(day);
        const std::chrono::hh_mm_ss time(seconds - day);
        std::tm local{};
        local.tm_year = static_cast<int>(date.year()) - 1900;
        local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
        local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
        local.tm_hour = static_cast<int>(time.hours().count());
        local.tm_min = static_cast<int>(time.minutes().count());
        local.tm_sec = static_cast<int>(time.seconds().count());
        local.tm_wday = static_cast<int>(std::chrono::weekday(day).c_encoding());
        local.tm_yday = static_cast<int>(
            (day - std::chrono::sys_days(date.year() / std::chrono::January / 1)).count());
        return local;
    }
    TimePoint Now() const override { return TimePoint(std::chrono::nanoseconds(m_now.load())); }
    void WaitUntil(TimePoint when) const override {
        std::function<void(TimePoint)> onWait;
        {
            std::lock_guard lock(m_mutex);
            m_waits.push_back(when);
            onWait = m_onWait;
        }
        const auto target = std::chrono::nanoseconds(when.time_since_epoch()).count();
        auto now = m_now.load();
        while (now < target && !m_now.compare_exchange_weak(now, target)) {
        }
        if (onWait) {
            onWait(when);
        }
    }
    // Runs after each wait, on the waiting thread, with the moment waited for: what
    // happens meanwhile elsewhere.
    void OnWait(std::function<void(TimePoint)> onWait) {
        std::lock_guard lock(m_mutex);
        m_onWait = std::move(onWait);
    }
    long UtcOffset() const override { return m_offset.load(); }

    void Set(TimePoint now) { m_now = std::chrono::nanoseconds(now.time_since_epoch()).count(); }
    void Advance(std::chrono::nanoseconds span) { m_now += span.count(); }
    void Advance(std::time_t seconds) { Advance(std::chrono::seconds(seconds)); }
    void SetUtcOffset(long seconds) { m_offset = seconds; }
    // The moments waited for so far, in order.
    std::vector<TimePoint> Waits() const {
        std::lock_guard lock(m_mutex);
        return m_waits;
    }

private:
    mutable std::atomic<std::int64_t> m_now{0};
    std::atomic<long> m_offset{0};
    mutable std::mutex m_mutex;
    mutable std::vector<TimePoint> m_waits;
    std::function<void(TimePoint)> m_onWait;
};
