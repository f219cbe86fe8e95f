#include "discovery/RangeSearch.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "base/Adapters.h"
#include "base/SocketApi.h"
#include "link/Frame.h"
#include "link/PortUDP.h"

namespace {

using Steady = std::chrono::steady_clock;

// Sends are paced in slices of this length: each slice sends what the rate allows
// for it, so the queries leave in short, even bursts.
constexpr auto kSlice = std::chrono::milliseconds(5);
// Room for the answers of a burst of cards.
constexpr int kReceiveBuffer = 1 << 20;

// The addresses of the ranges in order, one at a time, without those to skip.
class AddressWalk {
public:
    AddressWalk(const std::vector<AddressRange>& ranges, const std::vector<std::uint32_t>& skip)
        : m_ranges(ranges), m_skip(skip.begin(), skip.end()) {}

    bool Next(std::uint32_t& address) {
        while (m_range < m_ranges.size()) {
            const AddressRange& range = m_ranges[m_range];
            if (m_offset < range.Size()) {
                address = range.first + static_cast<std::uint32_t>(m_offset++);
                if (m_skip.count(address) == 0) {
                    return true;
                }
                continue;
            }
            ++m_range;
            m_offset = 0;
        }
        return false;
    }

    std::uint64_t Total() const {
        std::uint64_t total = 0;
        for (const AddressRange& range : m_ranges) {
            total += range.Size();
            for (std::uint32_t skipped : m_skip) {
                total -= skipped >= range.first && skipped <= range.last ? 1 : 0;
            }
        }
        return total;
    }

    bool Contains(std::uint32_t address) const {
        return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const AddressRange& range) {
            return address >= range.first && address <= range.last;
        });
    }

private:
    const std::vector<AddressRange>& m_ranges;
    std::unordered_set<std::uint32_t> m_skip;
    std::size_t m_range = 0;
    std::uint64_t m_offset = 0;
};

}  // namespace

std::vector<std::uint32_t> OwnNetworkAddresses() {
    std::vector<std::uint32_t> own;
    for (const AdapterAddress& adapter : AdapterAddresses()) {
        const std::uint32_t address = HostOrder(adapter.address);
        const std::uint32_t mask = HostOrder(adapter.mask);
        own.push_back(address);
        if (mask != 0xFFFFFFFFu && mask != 0xFFFFFFFEu) {
            own.push_back(address & mask);
            own.push_back(address | ~mask);
        }
    }
    return own;
}

RangeSearchOutcome SearchRanges(SocketApi& sockets, const RangeSearchPlan& plan) {
    RangeSearchOutcome outcome;
    const int socket = sockets.Open();
    if (socket < 0) {
        return outcome;
    }
    if (!sockets.Bind(socket, 0, 0)) {
        sockets.Close(socket);
        return outcome;
    }
    outcome.opened = true;
    sockets.SetOption(socket, SocketApi::Option::ReceiveBuffer, kReceiveBuffer);
    sockets.SetOption(socket, SocketApi::Option::ReceiveTimeoutMs, 1);

    FrameBuffer query{};
    const std::uint8_t request = CMD_QUERY;
    const int queryLength = BuildFrame(query, &request, 1, kPcAddress, kUdpCardAddress);

    AddressWalk walk(plan.ranges, plan.skip);
    const std::uint64_t total = walk.Total();
    struct AnswerAt {
        std::size_t index;
        bool late;  // it came after the address was asked again
    };
    std::unordered_map<std::uint32_t, AnswerAt> answerOf;
    // The addresses asked once and not yet again, oldest first: as many as the rate
    // sends in retryAfter, whatever the size of the ranges.
    std::deque<std::pair<std::uint32_t, Steady::time_point>> waiting;
    const double perSecond = std::clamp(plan.rate, 1, kMaxSearchRate);
    const Steady::time_point start = Steady::now();
    Steady::time_point lastSend = start;
    Steady::time_point nextProgress = start;
    bool walking = true;

    const auto send = [&](std::uint32_t address) {
        sockets.SendTo(socket, query.data(), static_cast<std::size_t>(queryLength),
                       NetworkOrder(address), kCardUdpPort, 0);
        ++outcome.queries;
        lastSend = Steady::now();
    };
    const auto receive = [&] {
        FrameBuffer frame{};
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        for (;;) {
            frame.fill(0);
            const long length =
                sockets.ReceiveFrom(socket, frame.data(), frame.size(), &from, &fromPort);
            if (length < 0) {
                return;
            }
            const std::uint32_t sender = HostOrder(from);
            if (fromPort != kCardUdpPort || !walk.Contains(sender) ||
                length > static_cast<long>(frame.size()) || length < kFrameEnvelope) {
                continue;
            }
            const int payload = CheckFrame(frame, kMaxPayload);
            const std::uint8_t* body = frame.data() + kPayloadOffset;
            if (payload < 2 || body[0] != CMD_QUERY || body[1] != 0) {
                continue;
            }
            // An address answers only once a query; it is asked again only while silent,
            // so a second answer is another card's, unless the first came so late that
            // the address had already been asked again.
            if (const auto at = answerOf.find(sender); at != answerOf.end()) {
                outcome.answers[at->second.index].clash =
                    outcome.answers[at->second.index].clash || !at->second.late;
                continue;
            }
            const bool late = std::none_of(waiting.begin(), waiting.end(), [&](const auto& entry) {
                return entry.first == sender;
            });
            answerOf.emplace(sender, AnswerAt{outcome.answers.size(), late});
            RangeAnswer answer{sender, {}, false};
            std::memcpy(answer.info.bytes.data(), body + 2,
                        std::min<std::size_t>(answer.info.bytes.size(),
                                              static_cast<std::size_t>(payload - 2)));
            outcome.answers.push_back(answer);
        }
    };

    while (plan.stop == nullptr || !plan.stop->load()) {
        const Steady::time_point now = Steady::now();
        // The queries the rate allows by now, less those sent.
        const auto due = static_cast<std::uint64_t>(
            std::chrono::duration<double>(now - start).count() * perSecond + 1);
        while (outcome.queries < due) {
            if (!waiting.empty() && now - waiting.front().second >= plan.retryAfter) {
                const std::uint32_t address = waiting.front().first;
                waiting.pop_front();
                if (answerOf.count(address) == 0) {
                    send(address);
                }
                continue;
            }
            std::uint32_t address = 0;
            if (walking && walk.Next(address)) {
                send(address);
                ++outcome.asked;
                waiting.emplace_back(address, Steady::now());
                continue;
            }
            walking = false;
            break;
        }
        // Retries not yet due go on waiting; they hold the search only as long.
        while (!walking && !waiting.empty() && answerOf.count(waiting.front().first) != 0) {
            waiting.pop_front();
        }
        if (!walking && waiting.empty() && now - lastSend >= plan.lastWait) {
            break;
        }
        if (plan.progress && now >= nextProgress) {
            plan.progress(outcome.asked, total, outcome.answers.size());
            nextProgress = now + std::chrono::milliseconds(200);
        }
        const Steady::time_point sliceEnd = now + kSlice;
        while (Steady::now() < sliceEnd) {
            receive();
        }
    }
    if (plan.progress) {
        plan.progress(outcome.asked, total, outcome.answers.size());
    }
    sockets.Close(socket);
    return outcome;
}
