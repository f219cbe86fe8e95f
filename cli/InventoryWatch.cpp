/*
 * A worker thread alternates between searching and waiting, and leaves each outcome in a single
 * slot for Take, both sides sharing one mutex.
 */
#include "cli/InventoryWatch.h"

#include "base/IniFile.h"

InventoryWatch::InventoryWatch(Search search, std::chrono::seconds interval,
                               std::function<void()> woken)
    : m_search(std::move(search)), m_interval(interval), m_woken(std::move(woken)) {
    m_thread = std::thread([this] { Run(); });
}

InventoryWatch::~InventoryWatch() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // Ends a running search, while m_stop ends the wait between searches; the join needs both.
    m_stopSearch = true;
    m_stopped.notify_all();
    m_thread.join();
}

std::optional<SearchOutcome> InventoryWatch::Take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<SearchOutcome> outcome = std::move(m_outcome);
    // A moved-from optional still holds a value, so it is emptied here.
    m_outcome.reset();
    return outcome;
}

void InventoryWatch::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // Unlocked while searching, so Take and the destructor needn't wait for the mutex.
        lock.unlock();
        SearchOutcome outcome = m_search(m_stopSearch);
        lock.lock();
        m_outcome = std::move(outcome);
        lock.unlock();
        // Called without the lock, so that woken may itself call Take.
        m_woken();
        lock.lock();
        m_stopped.wait_for(lock, m_interval, [this] { return m_stop; });
    }
}

std::optional<std::chrono::seconds> InventoryInterval(std::optional<int> option,
                                                      const std::string& settingsPath) {
    int seconds = option.value_or(0);
    if (!option) {
        if (const std::optional<IniFile> file = IniFile::Read(settingsPath)) {
            seconds = file->GetInt("Find", "InventoryInterval", 0);
        }
    }
    // 0 passes as off; 9 or -5 gives nothing.
    if (seconds != 0 && seconds < 10) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}
