#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "cardlist/CardStore.h"
#include "link/LinkFailure.h"

// The outcome a correction worker reports for its card.
enum CorrectOutcome : int {
    kOutcomeCountsOnly = 0,  // no result, only show the counts
    kOutcomeSucceeded = 1,   // the card acknowledged the time
    kOutcomeFailed = 2,      // not reachable, no answer, or not acknowledged
};

struct CorrectResult {
    CardId card = 0;
    CorrectOutcome outcome = kOutcomeCountsOnly;
    LinkFailure failure = LinkFailure::None;  // why the card failed
    SecondTry secondTry = SecondTry::None;    // why it was tried again at a later second

    // Datagrams the worker's reads passed over: another sender's, or not a frame.
    std::uint32_t skipped = 0;
    // The result of a card whose correction ended with failure (None: acknowledged).
    static CorrectResult Of(CardId card, LinkFailure failure,
                            SecondTry secondTry = SecondTry::None);
};

// Carries the results of the correction workers to the thread that owns the card
// store. Workers hold it by shared ownership, so it outlives its owner: once the
// owner has closed it, results posted by late workers are dropped.
class ResultQueue {
public:
    // notify runs on the posting thread after each post, so that the owner's event
    // loop can wake up and take the result; it must not call back into the queue.
    explicit ResultQueue(std::function<void()> notify = {});

    // Any thread.
    void Post(CorrectResult result);
    // The owner's thread: the oldest result waiting, if any.
    std::optional<CorrectResult> TryTake();
    // The owner's thread: waits up to timeout for a result.
    std::optional<CorrectResult> WaitTake(std::chrono::milliseconds timeout);
    // Drops what is waiting and everything posted from now on; when it returns, the
    // notify callback no longer runs and is released.
    void Close();

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<CorrectResult> m_results;
    bool m_closed = false;
    // Held while notify runs, so that Close can wait for a running call to finish.
    std::mutex m_notifyMutex;
    std::function<void()> m_notify;
};
