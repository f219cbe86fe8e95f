/*
 * Hands results from worker threads to a consumer, oldest first. One mutex guards the deque and
 * the closed flag, another the callback. The two are never held together, so a slow notify does
 * not block taking.
 */
#include "correction/ResultQueue.h"

CorrectResult CorrectResult::Of(CardId card, LinkFailure failure, SecondTry secondTry) {
    return {card, failure == LinkFailure::None ? kOutcomeSucceeded : kOutcomeFailed, failure,
            secondTry};
}

ResultQueue::ResultQueue(std::function<void()> notify) : m_notify(std::move(notify)) {}

void ResultQueue::Post(CorrectResult result) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return;
        }
        m_results.push_back(result);
    }
    m_posted.notify_one();
    std::lock_guard lock(m_notifyMutex);
    if (m_notify) {
        m_notify();
    }
}

std::optional<CorrectResult> ResultQueue::TryTake() {
    return WaitTake(std::chrono::milliseconds(0));
}

std::optional<CorrectResult> ResultQueue::WaitTake(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The predicate is tested before waiting, so a zero timeout still returns a result already
    // queued.
    if (!m_posted.wait_for(lock, timeout, [this] { return !m_results.empty(); })) {
        return std::nullopt;
    }
    CorrectResult result = m_results.front();
    m_results.pop_front();
    return result;
}

void ResultQueue::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_results.clear();
    }
    // A Post that passed the closed check before the flag was set finds the callback empty after
    // this.
    std::lock_guard lock(m_notifyMutex);
    m_notify = nullptr;
}
