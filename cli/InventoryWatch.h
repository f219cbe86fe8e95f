#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "discovery/CardSearch.h"

// The service's searches for cards: one at the start, then one an interval after the
// last ended, each on a thread of its own so that the corrections keep their times.
// A search that ends wakes the service's loop (woken), which takes its outcome.
class InventoryWatch {
public:
    // A search that ends early once the flag it is given is raised.
    using Search = std::function<SearchOutcome(const std::atomic<bool>& stop)>;

    InventoryWatch(Search search, std::chrono::seconds interval, std::function<void()> woken);
    // Stops a search under way and waits for it to end.
    ~InventoryWatch();
    InventoryWatch(const InventoryWatch&) = delete;
    InventoryWatch& operator=(const InventoryWatch&) = delete;

    // The outcome of the search that ended last, once.
    std::optional<SearchOutcome> Take();

private:
    void Run();

    Search m_search;
    const std::chrono::seconds m_interval;
    std::function<void()> m_woken;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<bool> m_stopSearch{false};
    std::optional<SearchOutcome> m_outcome;
    std::thread m_thread;
};

// The interval of the service's searches: the option's when given, else the key
// InventoryInterval of Set.ini's section Find, in seconds; 0 is off. Nothing when it
// is under 10 seconds and not 0.
std::optional<std::chrono::seconds> InventoryInterval(std::optional<int> option,
                                                      const std::string& settingsPath);
