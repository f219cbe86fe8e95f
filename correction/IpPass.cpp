/*
 * Sets the clocks of the store's cards in parallel, one detached thread per card. StartIpPass
 * plans the send slots and hands each worker a WorkerParam; CorrectionWorker opens its own port,
 * makes up to three attempts and posts one result to the shared queue. HandleResults drains that
 * queue into m_status and tells listeners and observers, on the thread that calls it. The send
 * times measured in one pass set the spacing of the next. Workers are never joined: they share the
 * queue and the measurements by shared pointer, but the sockets and the clock must outlive them.
 */
#include "correction/IpPass.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "base/Threads.h"
#include "correction/NeighbourWatch.h"
#include "correction/SlotProcessors.h"
#include "link/IpAddress.h"
#include "link/LinkCodes.h"
#include "link/PortUDP.h"
#include "link/Protocol.h"

namespace {

using namespace std::chrono_literals;

constexpr int kAttempts = 3;
constexpr std::size_t kWorkerStackSize = 64 * 1024;
// A system asks for a hardware address about three times, a second apart, then gives
// up: a worker waits two seconds for its card's.
constexpr int kNeighbourWaits = 2;

struct CardOutcome {
    LinkFailure failure = LinkFailure::None;
    SecondTry secondTry = SecondTry::None;
};

// The card's clock over the open port: the attempts, each body made at its sending.
CardOutcome SetCardTime(CPortUDP& port, const WorkerParam& param) {
    const Clock& clock = *param.clock;
    // The moment of the next body, and the second it carries at the least.
    Clock::TimePoint slot = param.slot;
    Clock::TimePoint notBefore = param.aligned ? param.boundary : Clock::TimePoint{};
    bool toSlot = param.aligned;  // retries after silence go at once
    CardOutcome outcome;
    int neighbourWaits = 0;
    std::uint8_t reply[2] = {};
    int result = kTransactNoAttempt;
    // Counts bodies only: a wait for a hardware address uses up none of the three attempts.
    for (int attempt = 0; attempt < kAttempts;) {
        if (toSlot) {
            toSlot = false;
            clock.WaitUntil(slot);
            if (param.neighbours &&
                param.neighbours->At(param.index) == SocketApi::Neighbour::Unresolved) {
                outcome.secondTry = SecondTry::Unresolved;
                // With a slot at 12:00:00.010 the looks fall at .010, 1.010 and 2.010 seconds; the
                // third that still finds the address unresolved gives up.
                if (neighbourWaits == kNeighbourWaits) {
                    outcome.failure = LinkFailure::Unresolved;
                    return outcome;
                }
                ++neighbourWaits;
                slot += 1s;
                // Moves with the slot, so that the body still carries the second it leaves in.
                notBefore += 1s;
                toSlot = true;
                continue;
            }
        }
        // A body made before a silent 500 ms would set the card behind.
        const Clock::TimePoint sent = clock.Now();
        // With a boundary of 12:00:00, a body made at 11:59:59.995 carries 12:00:00, and one made
        // at 12:00:00.030 its own time. Unaligned, notBefore is the clock's epoch and the present
        // time wins.
        const auto body = BuildSetTimeBody(clock.LocalAt(std::max(sent, notBefore)));
        // Only a body sent in the slot first planned tells the pace; a retry or a postponed one
        // would distort it.
        const bool first = attempt == 0 && neighbourWaits == 0;
        ++attempt;
        if (!port.Write(body.data(), static_cast<int>(body.size()))) {
            // A failed write costs an attempt, and the next follows at once because toSlot is
            // false.
            result = kTransactSendFailed;
            continue;
        }
        if (first && param.times) {
            param.times->Record(param.index, sent);
        }
        result = port.Read(reply, sizeof reply);
        if (result < 0) {
            continue;
        }
        const Clock::TimePoint answered = clock.Now();
        outcome.failure = ReplyFailure(reply, result, CMD_SET_TIME);
        // A body for 12:00:00 answered at 12:00:01.020 is too late: the card may have taken the
        // time a second after it was true.
        const bool secondPassed =
            answered >= std::chrono::floor<std::chrono::seconds>(std::max(sent, notBefore)) + 1s;
        // A zero limit, as in unaligned passes, turns this test off; the one on the second still
        // holds.
        const bool late = param.lateAnswer > Clock::TimePoint::duration::zero() &&
                          answered - sent > param.lateAnswer;
        // A reply that reports a failure is final too: only silence, a failed write or a late
        // answer leads to another attempt.
        if (outcome.failure != LinkFailure::None || !(secondPassed || late)) {
            return outcome;
        }
        outcome.secondTry = SecondTry::LateAnswer;
        if (attempt == kAttempts) {
            // The card did answer, but after three late answers its time cannot be relied on, so
            // it counts as failed.
            outcome.failure = LinkFailure::LateAnswer;
            return outcome;
        }
        // The same moment of the next second that is still to come.
        while (param.aligned && slot <= answered) {
            // Whole seconds keep the card's place among the slots: a slot at 12:00:00.040 answered
            // at 12:00:01.100 moves twice, to 12:00:02.040. Unaligned, the next body goes at once.
            slot += 1s;
            notBefore += 1s;
            toSlot = true;
        }
        result = kTransactNoAttempt;
    }
    // Reached when the last attempt brought no reply; result then tells a failed write from a
    // failed read.
    outcome.failure = ReplyFailure(reply, result, CMD_SET_TIME);
    return outcome;
}

CardOutcome CorrectCard(const WorkerParam& param, CPortUDP& port, bool& opened) {
    opened = port.Open(param.ipAddress.data(), kCardUdpPort, false);
    if (!opened) {
        return {LinkFailure::SocketError};
    }
    if (param.aligned && param.processors) {
        param.processors->Release();
    }
    return SetCardTime(port, param);
}

// The card's address in network byte order; 0 for a text the check rejects.
std::uint32_t NetworkAddress(const std::array<char, 16>& text) {
    std::uint32_t address = 0;
    if (const auto bytes = IpAddressBytes(text.data())) {
        std::memcpy(&address, bytes->data(), bytes->size());
    }
    return address;
}

}  // namespace

// A wider spread tolerates slower answers: slots spread over 50 ms add 200 ms to kLateAnswer.
Clock::TimePoint::duration LateAnswerAfter(const SendSlots& slots) {
    return kLateAnswer + 4 * slots.Spread();
}

void* CorrectionWorker(void* raw) {
    // A worker that has started owns param and frees it; StartIpPass deletes it only when no
    // thread could be started.
    std::unique_ptr<WorkerParam> param(static_cast<WorkerParam*>(raw));
    bool opened = false;
    CorrectResult result;
    {
        CPortUDP port(*param->sockets);
        const CardOutcome outcome = CorrectCard(*param, port, opened);
        result = CorrectResult::Of(param->card, outcome.failure, outcome.secondTry);
        result.skipped = port.Skipped();
    }  // closed before the result goes
    param->queue->Post(result);
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(opened ? 0 : 1));
}

IpPass::IpPass(const CardStore& store, std::function<void()> notify, SocketApi& sockets,
               const Clock& clock, ThreadStarter startThread)
    : m_store(store),
      m_queue(std::make_shared<ResultQueue>(std::move(notify))),
      m_sockets(sockets),
      m_clock(clock),
      m_startThread(startThread) {}

// Does not wait for the workers: each holds the queue itself and may still post after this object
// is gone.
IpPass::~IpPass() {
    m_queue->Close();
    if (m_neighbours) {
        m_neighbours->Stop();
    }
}

void IpPass::StartIpPass() {
    // A second pass would reset m_status while workers of the first still post, and mix their
    // results.
    if (PassUnderWay()) {
        return;
    }
    std::vector<StatusEntry> entries;
    entries.reserve(m_store.Count());
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        entries.push_back({m_store.IdAt(i), m_store.At(i).Ip()});
    }
    m_status.Begin(std::move(entries));
    // Announces the new pass to listeners and observers before any worker exists.
    OnCorrectResult({});

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, ThreadStackSize(kWorkerStackSize));
    // One budget for the whole pass, not one per card.
    int budgetMs = kThreadRetryBudgetMs;
    const std::size_t count = m_store.Count();
    // Has to be worked out before m_times and m_slots are replaced below, as it reads the last
    // pass from them. The first pass has none and starts from the spacing kept in the pace file.
    const SendSlots::Duration spacing =
        m_times ? SendTimes::NextSpacing(m_slots.Spacing(), m_times->Pace(), count)
                : SendTimes::NextSpacing(m_keptSpacing, std::nullopt, count);
    m_times = std::make_shared<SendTimes>(count);
    // The plan starts later the more cards there are, to leave time for starting their threads
    // before the slots come.
    m_slots = SendSlots::Plan(m_clock.Now() + kStartCostPerCard * static_cast<int>(count), count,
                              spacing);
    const auto processors = std::make_shared<const SlotProcessors>(SlotProcessors::OfThisThread());
    if (m_neighbours) {
        m_neighbours->Stop();
        m_neighbours.reset();
    }
    if (m_aligned && count > 0) {
        std::vector<std::uint32_t> addresses;
        addresses.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // A rejected address stays in the list as 0, so that index i means the same card here
            // and in the workers.
            addresses.push_back(NetworkAddress(m_store.At(i).IpAddress));
        }
        m_neighbours = std::make_shared<NeighbourWatch>(m_sockets, m_clock, std::move(addresses));
        // Watches until three seconds past the boundary, which covers the two one-second waits a
        // worker may add.
        m_neighbours->Start(m_slots.At(0) - kNeighbourLookLead,
                            m_slots.Boundary() + std::chrono::seconds(kNeighbourWaits + 1));
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (m_aligned) {
            // The attributes are shared by the threads of the pass, so each card's binding must be
            // set just before its launch.
            processors->Bind(attributes, i);
        }
        auto* param =
            new WorkerParam{m_queue,
                            m_store.IdAt(i),
                            m_store.At(i).IpAddress,
                            &m_sockets,
                            &m_clock,
                            m_aligned,
                            m_slots.At(i),
                            m_slots.Boundary(),
                            m_times,
                            i,
                            m_neighbours,
                            m_aligned ? LateAnswerAfter(m_slots) : Clock::TimePoint::duration{},
                            processors};
        if (!Launch(param, attributes, budgetMs)) {
            // The card is not lost: it counts as failed, like a card whose port cannot
            // be opened, so the pass still ends.
            m_queue->Post(CorrectResult::Of(param->card, LinkFailure::SocketError));
            delete param;
        }
    }
    pthread_attr_destroy(&attributes);
}

// Starts the worker; when the system refuses a thread (too many running), waits for
// earlier workers to end, with growing pauses, while the pass's budget lasts.
bool IpPass::Launch(WorkerParam* param, const pthread_attr_t& attributes, int& budgetMs) {
    int pauseMs = 1;
    for (;;) {
        pthread_t thread;
        if (m_startThread(&thread, &attributes, CorrectionWorker, param) == 0) {
            return true;
        }
        if (budgetMs <= 0) {
            return false;
        }
        // The pauses run 1, 2, 4 and so on to 64, then 100 ms, the last cut to what is left. Once
        // one card has spent the budget, each later card gets a single try.
        const int waitMs = std::min(pauseMs, budgetMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        budgetMs -= waitMs;
        pauseMs = std::min(pauseMs * 2, 100);
    }
}

void IpPass::KeepPaceIn(std::optional<PaceFile> file) {
    m_paceFile = std::move(file);
    // Used only until the first pass starts; a missing or unreadable file leaves it at zero.
    m_keptSpacing = SendSlots::Duration::zero();
    if (m_paceFile) {
        m_keptSpacing = m_paceFile->Read().value_or(SendSlots::Duration::zero());
    }
}

void IpPass::OnCorrectResult(const CorrectResult& result) {
    if (result.outcome == kOutcomeSucceeded) {
        m_status.RecordSuccess(result.card, result.secondTry);
    } else if (result.outcome == kOutcomeFailed) {
        m_status.RecordFailure(result.card, result.failure, result.secondTry);
    }
    // Holds once the last card has its result, so the pace is written from a complete pass, and
    // succeeded plus failed is its number of cards.
    if (result.outcome != kOutcomeCountsOnly && m_status.Correcting().empty() && m_paceFile &&
        m_aligned && m_times) {
        if (const auto pace = m_times->Pace()) {
            // A pace file that cannot be written costs the next program its spread, no
            // more: the pass goes on as it is.
            m_paceFile->Write(SendTimes::NextSpacing(
                m_slots.Spacing(), pace, m_status.Succeeded().size() + m_status.Failed().size()));
        }
    }
    // Called after m_status is updated, so a listener that looks there finds this result counted.
    for (const ResultListener& listener : m_listeners) {
        listener(result);
    }
    const PassCounts counts{m_status.Correcting().size(), m_status.Succeeded().size(),
                            m_status.Failed().size()};
    for (CorrectionEvents* observer : m_observers) {
        observer->PassCounted(counts);
    }
}

void IpPass::AddObserver(CorrectionEvents& observer) {
    // Kept by address: the observer must live as long as results are handled here.
    m_observers.push_back(&observer);
}

void IpPass::AddResultListener(ResultListener listener) {
    m_listeners.push_back(std::move(listener));
}

void IpPass::HandleResults() {
    // Takes all that is waiting, so one notification may serve several results and a later one may
    // find none.
    while (const std::optional<CorrectResult> result = m_queue->TryTake()) {
        OnCorrectResult(*result);
    }
}
