#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cardlist/CardStore.h"
#include "cli/WriteNews.h"
#include "correction/CorrectionEvents.h"
#include "link/Clock.h"
#include "link/LinkFailure.h"

// What `run` exports for Prometheus, as node_exporter's textfile collector reads it:
// every time is Unix seconds, 0 for "never"; every figure that exists is written, 0
// when nothing has happened yet.

// One card of the card list, named by its address and port.
struct CardFigures {
    std::string address;    // "10.78.0.1:5005"
    std::string model;      // "LM2100", the family code when it names no model
    std::string link;       // how the PC reaches it: "serial", "network" or "usb-disk"
    std::string name = {};  // what people call it, UTF-8; empty for none (no label)
    double lastSuccess = 0;
    double lastAttempt = 0;
    bool lastSucceeded = false;
    double reachRatio = 0;        // successes among the passes counted in reachPasses
    std::size_t reachPasses = 0;  // the card's last passes, at most eight
    std::uint64_t corrections = 0;
    std::uint64_t failures = 0;
    std::uint64_t skippedDatagrams = 0;  // passed over by its workers: not its reply
};

struct PassFigures {
    double lastStart = 0;
    double lastDuration = 0;  // 0 while the first pass is under way
    std::size_t succeeded = 0;
    std::size_t failed = 0;
    std::uint64_t passes = 0;
    std::uint64_t broadcasts = 0;  // tried, sent or not
    std::uint64_t broadcastFailures = 0;
    double lastBroadcast = 0;
    // Cards set at a later second than their pass's first, by why.
    std::uint64_t secondTriesUnresolved = 0;
    std::uint64_t secondTriesLateAnswer = 0;
};

struct ServiceFigures {
    std::string version;
    double start = 0;
    CorrectionMode mode = CorrectionMode::None;
    std::int64_t intervalSeconds = 0;
    std::uint64_t requireSyncSkips = 0;
    std::uint64_t clockStepCorrections = 0;
    std::uint64_t utcOffsetCorrections = 0;
    bool lastReloadSucceeded = false;
    double lastReloadSuccess = 0;
};

// One card of the service's inventory: its address ("10.78.0.1") and state word
// (InventoryStateWord).
struct InventoryFigure {
    std::string address;
    std::string state;
};

struct InventoryFigures {
    bool on = false;  // the service searches for cards
    double lastSearch = 0;
    std::array<std::size_t, 5> counts{};  // by state, in InventoryState's order
    std::vector<InventoryFigure> cards;
};

struct MetricsSnapshot {
    ServiceFigures service;
    PassFigures pass;
    std::vector<CardFigures> cards;  // in card list order
    InventoryFigures inventory = {};
};

// The Prometheus text exposition format of the snapshot: each metric with its HELP
// and TYPE lines, no timestamps.
std::string MetricsText(const MetricsSnapshot& snapshot);

// Replaces the file at path by text, readable by everyone (0644, whatever the umask
// and the old file's mode): through a temporary file beside it ("PATH.tmp-" and six
// characters, which a reader of "*.prom" files passes over), flushed to disk and
// renamed over it, so that a reader sees the old text or the new. Temporary files of
// path that killed writers left are removed first; another writer's at work stays.
FileOutcome WriteMetricsFile(const std::string& path, const std::string& text);

// The figures of one run of the service, fed by its events, written to one file
// after each. Cards are the store's at the time of writing: a card a reload removed
// is gone from the file, one it kept keeps its figures.
class ServiceMetrics {
public:
    enum class Trigger { ClockStep, UtcOffset };

    ServiceMetrics(std::string path, const CardStore& store, const Clock& clock,
                   std::string version);

    void Schedule(CorrectionMode mode, std::chrono::seconds interval);
    void PassStarted();
    // The pass ended with these counts.
    void PassEnded(const PassCounts& counts);
    // A result of the pass for a card of the store, whose worker passed over skipped
    // datagrams that were not its reply.
    void CardResult(CardId card, bool succeeded, std::uint32_t skipped);
    // A card of the pass took a second try.
    void SecondTry(::SecondTry why);
    void Broadcast(bool sent);
    void SkippedUnsynchronised();
    void Recorrected(Trigger trigger);
    // The settings file was read (at the start, or again on request).
    void Loaded(bool succeeded);
    // The inventory after a search, which ended now.
    void Inventory(InventoryFigures figures);

    MetricsSnapshot Snapshot() const;
    // Writes the file; a line for the journal when it fails for the first time, and
    // when it works again after failing.
    std::optional<std::string> Write();

    // Keeps each card's last success, last attempt and last eight outcomes in the
    // file at path across the service's restarts, so that a service that keeps
    // restarting still shows its cards' successes growing old: reads it now and
    // goes on from it, and SaveHistory replaces it. A file that is missing starts
    // afresh; one that cannot be read or is damaged is left out (and replaced at the
    // next saving): the line for the journal says so.
    std::optional<std::string> KeepHistory(std::string path);
    // Replaces the history file, after a pass; a line for the journal as Write's.
    std::optional<std::string> SaveHistory();

private:
    struct Card {
        double lastSuccess = 0;
        double lastAttempt = 0;
        std::uint8_t bits = 0;  // bit 0 the newest outcome, 1 for success
        std::size_t passes = 0;
        std::uint64_t corrections = 0;
        std::uint64_t failures = 0;
        std::uint64_t skippedDatagrams = 0;
    };

    double Now() const;

    const std::string m_path;
    const CardStore& m_store;
    const Clock& m_clock;
    ServiceFigures m_service;
    InventoryFigures m_inventory;
    PassFigures m_pass;
    // By "address:port", not by the store's identities: a reload numbers the cards
    // of the new list afresh.
    std::unordered_map<std::string, Card> m_cards;
    WriteNews m_writeNews;
    std::string m_historyPath;  // empty when no history is kept
    WriteNews m_historyNews;
};

// Where the system unit keeps the cards' history: cards.json in the state directory
// systemd gives the service ($STATE_DIRECTORY); nothing outside such a service.
std::optional<std::string> CardHistoryPath();
