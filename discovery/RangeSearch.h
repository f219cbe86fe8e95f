#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "discovery/AddressRange.h"
#include "link/Protocol.h"

class SocketApi;

// The default pace of a range search: 1000 queries a second, some 0.7 Mbit/s with
// the answers (frames of 60 bytes), which a 100 Mbit/s LAN carries beside its other
// traffic; a router on the way asks for each address's hardware address and holds
// the addresses it is still asking for some seconds, so a small one may want less
// (--rate).
constexpr int kDefaultSearchRate = 1000;
constexpr int kMaxSearchRate = 100000;

struct RangeSearchPlan {
    std::vector<AddressRange> ranges;
    int rate = kDefaultSearchRate;  // queries a second, retries included
    // Addresses never asked: the PC's own, its networks' and their broadcast
    // addresses. Host byte order.
    std::vector<std::uint32_t> skip;
    // An address still silent this long after its query is asked once more.
    std::chrono::milliseconds retryAfter{1000};
    // How long the search waits for answers after its last query.
    std::chrono::milliseconds lastWait{500};
    // Called now and then while the search runs: addresses asked so far (first
    // queries) of how many, and the cards that answered.
    std::function<void(std::uint64_t asked, std::uint64_t total, std::size_t answered)> progress;
    // When set and raised, the search ends within a slice of its sends, with the
    // answers it has: a service that is stopped does not wait for a long search.
    const std::atomic<bool>* stop = nullptr;
};

// One answer of a range search.
struct RangeAnswer {
    std::uint32_t from = 0;  // the address that answered, host byte order
    CardNetInfo info;
    // Another answer came from the address to the same query: two cards share it.
    bool clash = false;
};

struct RangeSearchOutcome {
    bool opened = false;               // the socket could be opened
    std::vector<RangeAnswer> answers;  // in the order they arrived; one per address
    std::uint64_t asked = 0;           // addresses queried
    std::uint64_t queries = 0;         // queries sent, retries included
};

// The addresses the PC must not ask: its own addresses on its adapters, and the
// network and broadcast addresses of their networks. Host byte order.
std::vector<std::uint32_t> OwnNetworkAddresses();

// Sends the card query by unicast to every address of the ranges, at the plan's rate,
// from a socket of its own (any port, so a search on port 5005 may run beside it);
// each address that stays silent is asked once more. Takes a sound query answer from
// port 5005 of an address of the ranges, the first of each address. What it holds
// grows with the answers, not with the ranges. Blocks for the whole search.
RangeSearchOutcome SearchRanges(SocketApi& sockets, const RangeSearchPlan& plan);
