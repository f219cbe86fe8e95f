#include "correction/IpPass.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "correction/SlotProcessors.h"
#include "link/CardTime.h"
#include "link/PortUDP.h"

namespace {

constexpr int kAttempts = 3;
constexpr std::size_t kWorkerStackSize = 64 * 1024;

LinkFailure CorrectCard(const WorkerParam& param, CPortUDP& port, bool& opened) {
    opened = port.Open(param.ipAddress.data(), kCardUdpPort, false);
    if (!opened) {
        return LinkFailure::SocketError;
    }
    const Clock& clock = *param.clock;
    if (!param.aligned) {
        return CorrectCardTime(port, clock, kAttempts);
    }
    if (param.processors) {
        param.processors->Release();
    }
    clock.WaitUntil(param.slot);
    param.times->Record(param.index, clock.Now());
    return CorrectCardTime(port, clock, kAttempts, param.boundary);
}

}  // namespace

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void* CorrectionWorker(void* raw) {
    std::unique_ptr<WorkerParam> param(static_cast<WorkerParam*>(raw));
    bool opened = false;
    CorrectResult result;
    {
        CPortUDP port(*param->sockets);
        result = CorrectResult::Of(param->card, CorrectCard(*param, port, opened));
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

IpPass::~IpPass() {
    m_queue->Close();
}

void IpPass::StartIpPass() {
    if (PassUnderWay()) {
        return;
    }
    std::vector<StatusEntry> entries;
    entries.reserve(m_store.Count());
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        entries.push_back({m_store.IdAt(i), m_store.At(i).Ip()});
    }
    m_status.Begin(std::move(entries));
    OnCorrectResult({});

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes,
                              std::max<std::size_t>(kWorkerStackSize, PTHREAD_STACK_MIN));
    int budgetMs = kThreadRetryBudgetMs;
    const std::size_t count = m_store.Count();
    const SendSlots::Duration spacing =
        SendTimes::NextSpacing(m_slots.Spacing(), m_times ? m_times->Pace() : std::nullopt, count);
    m_times = std::make_shared<SendTimes>(count);
    m_slots = SendSlots::Plan(m_clock.Now() + kStartCostPerCard * static_cast<int>(count), count,
                              spacing);
    const auto processors = std::make_shared<const SlotProcessors>(SlotProcessors::OfThisThread());
    for (std::size_t i = 0; i < count; ++i) {
        if (m_aligned) {
            processors->Bind(attributes, i);
        }
        auto* param = new WorkerParam{
            m_queue,   m_store.IdAt(i), m_store.At(i).IpAddress, &m_sockets, &m_clock,
            m_aligned, m_slots.At(i),   m_slots.Boundary(),      m_times,    i,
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
        const int waitMs = std::min(pauseMs, budgetMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        budgetMs -= waitMs;
        pauseMs = std::min(pauseMs * 2, 100);
    }
}

void IpPass::OnCorrectResult(const CorrectResult& result) {
    if (result.outcome == kOutcomeSucceeded) {
        m_status.RecordSuccess(result.card);
    } else if (result.outcome == kOutcomeFailed) {
        m_status.RecordFailure(result.card, result.failure);
    }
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
    m_observers.push_back(&observer);
}

void IpPass::AddResultListener(ResultListener listener) {
    m_listeners.push_back(std::move(listener));
}

void IpPass::HandleResults() {
    while (const std::optional<CorrectResult> result = m_queue->TryTake()) {
        OnCorrectResult(*result);
    }
}
