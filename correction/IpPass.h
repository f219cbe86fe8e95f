#pragma once

#include <pthread.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/SocketApi.h"
#include "cardlist/CardStore.h"
#include "cardlist/StatusLists.h"
#include "correction/CorrectionEvents.h"
#include "correction/PaceFile.h"
#include "correction/ResultQueue.h"
#include "correction/SendSlots.h"
#include "link/Clock.h"

class NeighbourWatch;
class SlotProcessors;

// pthread_create's signature; a test passes one that refuses.
using ThreadStarter = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// What one correction worker needs, all of it its own: the card's identity and a copy
// of its address, never a reference into the card store.
struct WorkerParam {
    std::shared_ptr<ResultQueue> queue;
    CardId card = 0;
    std::array<char, 16> ipAddress{};
    SocketApi* sockets = nullptr;
    const Clock* clock = nullptr;
    // Second-aligned sending: the first attempt waits, once the port is open, for
    // the worker's slot, and every body carries the boundary's second or a later one.
    bool aligned = false;
    Clock::TimePoint slot{};
    Clock::TimePoint boundary{};
    // Where an aligned worker records when its first body left, and its entry there.
    std::shared_ptr<SendTimes> times;
    std::size_t index = 0;
    // Whether the PC knows the card's hardware address (entry index); none: taken as
    // known.
    std::shared_ptr<const NeighbourWatch> neighbours;
    // An acknowledgement later than this after its body is late (LateAnswerAfter);
    // zero: only one that comes after the body's second has passed.
    Clock::TimePoint::duration lateAnswer{};
    // The pass's processors: an aligned worker, started on one of them, may run on
    // any once its port is open, before it sleeps to its slot.
    std::shared_ptr<const SlotProcessors> processors;
};

// The thread routine of one card. Takes ownership of its WorkerParam, sets the
// card's clock over its own unbound UDP port (port 5005, 3 attempts, 500 ms reply
// wait, acknowledgement 07 00), closes the port and posts the outcome as its last
// act. A card's clock starts its second when its seconds are written, so an aligned
// worker sends its first body at its slot, around the moment the PC's clock turns a
// second, with that second; a worker ready only after its slot sends at once.
// Retries after silence go out at once, each with the time of its own sending, never
// before the boundary's second.
//
// A body must not reach its card after its second has passed. So an aligned worker
// whose card's hardware address the PC does not yet know at its slot sends nothing
// then, and waits for the same moment of the next second (for two seconds at most;
// then the card fails, Unresolved, without a body sent). And an acknowledgement that
// comes once the second its body carried has passed, or more than the worker's
// lateAnswer after its body left, may answer a body that waited on the way: the card
// is not counted yet, and a fresh body goes at the next second (at once when
// unaligned), within the 3 attempts; when the last one is late too, the card fails
// (LateAnswer). The result says which second try the card took and why. Exit code 1
// when the port could not be opened, else 0; nobody reads it.
void* CorrectionWorker(void* param);

// How long after its body an aligned worker's acknowledgement may come: kLateAnswer,
// and four times the slots' spread on top. A long list's cards answer later, the
// simulator's one process serving them one by one, the PC's workers waking one after
// another: at 10,000 cards on 2 processors most answers took more than 100 ms.
// Beyond that, a body may have been held on the way and set its card that much
// behind, far more than the pass keeps its cards to.
inline constexpr std::chrono::milliseconds kLateAnswer{100};
Clock::TimePoint::duration LateAnswerAfter(const SendSlots& slots);

// The IP mode correction pass over the card store: one detached worker thread per
// card, results handled on the owner's thread in the order they arrive, the three
// counts told to its observers. It owns the status lists and is the only one that
// changes them.
class IpPass {
public:
    // Told on the owner's thread once a pass has put every card on the correcting
    // list (card 0, kOutcomeCountsOnly), and after each result has moved its card,
    // with the result and, for a failed card, why;
    // each time before the observers hear the counts, so that what a listener logs
    // of the last card comes before the counts of the finished pass.
    using ResultListener = std::function<void(const CorrectResult& result)>;

    // notify: called on a worker's thread after each result it posts; the owner's
    // event loop then calls HandleResults on its own thread. Workers use sockets and
    // clock until they post, so these must outlive the workers (the system ones live
    // as long as the process).
    IpPass(const CardStore& store, std::function<void()> notify,
           SocketApi& sockets = SocketApi::System(), const Clock& clock = Clock::System(),
           ThreadStarter startThread = pthread_create);
    // Results of workers still running are dropped from now on.
    ~IpPass();
    IpPass(const IpPass&) = delete;
    IpPass& operator=(const IpPass&) = delete;

    // Starts a pass unless one is under way.
    void StartIpPass();
    // Whether workers wait for their slots around a second boundary before their
    // first send (the default); off only to measure what the alignment gains.
    void SetAligned(bool aligned) { m_aligned = aligned; }
    // The slots of the last pass started. Their spacing follows the pace the sends of
    // the pass before kept (SendTimes::NextSpacing); before any pass of this object
    // measured it, the spacing kept in the pace file, else zero.
    const SendSlots& Slots() const { return m_slots; }
    // Keeps the spacing across processes in file: read now, for the first pass; each
    // aligned pass that measured its sends writes the next pass's spacing there when
    // it ends. Without a file the first pass sends every card at the boundary.
    void KeepPaceIn(std::optional<PaceFile> file);
    // The handler of one result (kOutcomeCountsOnly: only show the counts).
    void OnCorrectResult(const CorrectResult& result);
    // Handles every result waiting, in arrival order.
    void HandleResults();
    bool PassUnderWay() const { return !m_status.Correcting().empty(); }
    // The outcome of the last pass, or of the pass under way, so far.
    const StatusLists& Status() const { return m_status; }
    // For an owner that waits on the queue itself (ResultQueue::WaitTake).
    ResultQueue& Results() { return *m_queue; }
    void AddResultListener(ResultListener listener);
    // Hears PassCounted at the start of a pass and after each result; must outlive
    // the results the pass handles.
    void AddObserver(CorrectionEvents& observer);

    // How long one pass may spend waiting to retry thread creation, in all.
    static constexpr int kThreadRetryBudgetMs = 2000;
    // What starting one worker and opening its port costs, about: the first slot of
    // a pass comes after all of its workers can have started, so that most of the
    // cards of a long list are set around the same boundary.
    static constexpr std::chrono::microseconds kStartCostPerCard{60};
    // How long before the first slot the pass looks at the neighbour table: the look
    // at ten thousand entries takes a few milliseconds.
    static constexpr std::chrono::milliseconds kNeighbourLookLead{5};

private:
    bool Launch(WorkerParam* param, const pthread_attr_t& attributes, int& budgetMs);

    const CardStore& m_store;
    StatusLists m_status;
    std::shared_ptr<ResultQueue> m_queue;
    SocketApi& m_sockets;
    const Clock& m_clock;
    ThreadStarter m_startThread;
    std::vector<ResultListener> m_listeners;
    std::vector<CorrectionEvents*> m_observers;
    bool m_aligned = true;
    SendSlots m_slots = SendSlots::Plan({}, 0, {});
    std::shared_ptr<SendTimes> m_times;  // of the last pass
    std::optional<PaceFile> m_paceFile;
    SendSlots::Duration m_keptSpacing{};           // read from the pace file
    std::shared_ptr<NeighbourWatch> m_neighbours;  // of the last pass
};
