/*
 * Turns the events of the correction service into figures and writes them as Prometheus text.
 * Event methods update counters and times held in memory, the per-card ones under "address:port";
 * Snapshot joins those with the current card list, MetricsText renders the result, and Write puts
 * it in the file. A second file carries each card's recent outcomes across restarts: KeepHistory
 * loads it and should be called before results come in, since it replaces the per-card figures,
 * and SaveHistory writes it back.
 */
#include "cli/Metrics.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/FileIo.h"
#include "base/ModuleDir.h"
#include "cardlist/CardName.h"
#include "link/CardModel.h"
#include "res/StringIds.h"

namespace {

// A sample's value: the shortest text that reads back as the same number.
std::string Number(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough. to_chars
    // ignores the locale, which keeps the decimal point a point, and writes no terminating zero,
    // hence the end pointer below. It picks the shorter notation: 0.5 gives "0.5", 100000 gives
    // "1e+05".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A label value: backslash, double quote and line feed escaped.
std::string LabelValue(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    // One pass over the bytes, so a backslash added here is not escaped again: a"b becomes a\"b.
    // Bytes of multi-byte UTF-8 characters never equal these three ASCII characters and go through
    // unchanged.
    for (const char c : value) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Writes the metrics of one name: the HELP and TYPE lines, then its samples.
class Exposition {
public:
    // Room for the text of that many cards, so that it is not copied as it grows.
    explicit Exposition(std::size_t cards) { m_text.reserve(4096 + cards * 640); }
    // Has to be called before the samples of a metric, which take their name from here. Only the
    // pointer is kept, so the name must live on until the last sample; string literals do. The
    // help text is written without escaping and must hold no line feed or backslash.
    void Family(const char* name, const char* type, const char* help) {
        m_name = name;
        m_text += "# HELP ";
        m_text += name;
        m_text += ' ';
        m_text += help;
        m_text += "\n# TYPE ";
        m_text += name;
        m_text += ' ';
        m_text += type;
        m_text += '\n';
    }
    void Sample(double value) { Sample({}, value); }
    void Sample(std::initializer_list<std::pair<const char*, std::string>> labels, double value) {
        m_text += m_name;
        if (labels.size() != 0) {
            // The opening brace serves as the first separator and a comma as the later ones, so
            // two labels give name{a="1",b="2"}. Without labels no braces are written.
            char separator = '{';
            for (const auto& [label, labelValue] : labels) {
                m_text += separator;
                m_text += label;
                m_text += "=\"";
                m_text += LabelValue(labelValue);
                m_text += '"';
                separator = ',';
            }
            m_text += '}';
        }
        m_text += ' ';
        m_text += Number(value);
        m_text += '\n';
    }
    // Callable only on an expiring object, because it moves the text out and leaves nothing
    // dependable behind.
    std::string Text() && { return std::move(m_text); }

private:
    const char* m_name = "";
    std::string m_text;
};

// One sample per card of a per-card metric.
template <typename Value>
void CardSamples(Exposition& out, const std::vector<CardFigures>& cards, Value value) {
    // Runs over all cards for one metric at a time: the format wants the samples of a metric
    // together under its HELP and TYPE lines, so a loop over cards that wrote every metric would
    // break it.
    for (const CardFigures& card : cards) {
        out.Sample({{"address", card.address}}, value(card));
    }
}

// The card's address label: its address and port as the card list has them.
std::string CardAddress(const ScreenInfo& card) {
    return card.Ip() + ":" + std::to_string(card.NetPort);
}

}  // namespace

std::string MetricsText(const MetricsSnapshot& snapshot) {
    const ServiceFigures& service = snapshot.service;
    const PassFigures& pass = snapshot.pass;
    const std::vector<CardFigures>& cards = snapshot.cards;
    Exposition out(cards.size());

    out.Family("lumochron_build_info", "gauge",
               "The version of lumochron-cli that runs, always 1.");
    // The version travels in the label because a sample's value can only be a number.
    out.Sample({{"version", service.version}}, 1);
    out.Family("lumochron_start_timestamp_seconds", "gauge",
               "When the service started, in Unix seconds.");
    out.Sample(service.start);
    out.Family("lumochron_mode", "gauge",
               "The correction mode: 1 for the mode the service runs in, 0 for the others.");
    for (CorrectionMode mode :
         {CorrectionMode::Broadcast, CorrectionMode::Ip, CorrectionMode::None}) {
        // Every mode is written each time, so a change of mode turns one series to 0 and another
        // to 1 instead of making a series vanish.
        out.Sample({{"mode", ModeName(mode)}}, service.mode == mode ? 1 : 0);
    }
    out.Family("lumochron_interval_seconds", "gauge", "The interval between corrections.");
    out.Sample(static_cast<double>(service.intervalSeconds));
    out.Family("lumochron_require_sync_skips_total", "counter",
               "Corrections skipped because the PC clock was not synchronised (--require-sync).");
    out.Sample(static_cast<double>(service.requireSyncSkips));
    out.Family("lumochron_time_jump_corrections_total", "counter",
               "Corrections made at once because the PC clock was set or the UTC offset changed.");
    out.Sample({{"trigger", "clock_step"}}, static_cast<double>(service.clockStepCorrections));
    out.Sample({{"trigger", "utc_offset"}}, static_cast<double>(service.utcOffsetCorrections));
    out.Family("lumochron_config_last_reload_successful", "gauge",
               "Whether the last reading of the settings file took its card list.");
    out.Sample(service.lastReloadSucceeded ? 1 : 0);
    out.Family("lumochron_config_last_reload_success_timestamp_seconds", "gauge",
               "When the settings file was last read with success, in Unix seconds.");
    out.Sample(service.lastReloadSuccess);

    out.Family("lumochron_pass_last_start_timestamp_seconds", "gauge",
               "When the last IP pass started, in Unix seconds; 0 before the first.");
    out.Sample(pass.lastStart);
    out.Family("lumochron_pass_last_duration_seconds", "gauge",
               "How long the last finished IP pass took.");
    out.Sample(pass.lastDuration);
    out.Family("lumochron_pass_last_succeeded_cards", "gauge",
               "Cards whose clock the last IP pass set.");
    out.Sample(static_cast<double>(pass.succeeded));
    out.Family("lumochron_pass_last_failed_cards", "gauge",
               "Cards the last IP pass could not correct.");
    out.Sample(static_cast<double>(pass.failed));
    out.Family("lumochron_passes_total", "counter", "IP passes started.");
    out.Sample(static_cast<double>(pass.passes));
    out.Family("lumochron_card_second_tries_total", "counter",
               "Cards tried again at a later second: their hardware address was not yet "
               "found (unresolved), or their acknowledgement came late (late_answer).");
    out.Sample({{"reason", "unresolved"}}, static_cast<double>(pass.secondTriesUnresolved));
    out.Sample({{"reason", "late_answer"}}, static_cast<double>(pass.secondTriesLateAnswer));
    out.Family("lumochron_broadcasts_total", "counter", "Time broadcasts tried.");
    out.Sample(static_cast<double>(pass.broadcasts));
    out.Family("lumochron_broadcast_failures_total", "counter",
               "Time broadcasts that could not leave (port 5005 in use or no adapter).");
    out.Sample(static_cast<double>(pass.broadcastFailures));
    out.Family("lumochron_broadcast_last_timestamp_seconds", "gauge",
               "When the last time broadcast left, in Unix seconds; 0 before the first.");
    out.Sample(pass.lastBroadcast);

    out.Family("lumochron_card_info", "gauge", "A card of the card list, always 1.");
    for (const CardFigures& card : cards) {
        // A card without a name gets no name label at all, rather than an empty one.
        if (card.name.empty()) {
            out.Sample({{"address", card.address}, {"model", card.model}, {"link", card.link}}, 1);
        } else {
            out.Sample({{"address", card.address},
                        {"model", card.model},
                        {"link", card.link},
                        {"name", card.name}},
                       1);
        }
    }
    out.Family("lumochron_card_last_success_timestamp_seconds", "gauge",
               "When the card last took the time, in Unix seconds; 0 for never.");
    CardSamples(out, cards, [](const CardFigures& card) { return card.lastSuccess; });
    out.Family("lumochron_card_last_attempt_timestamp_seconds", "gauge",
               "When the card's last correction ended, in Unix seconds; 0 for never.");
    CardSamples(out, cards, [](const CardFigures& card) { return card.lastAttempt; });
    out.Family("lumochron_card_last_pass_succeeded", "gauge",
               "1 when the card took the time in its last pass, else 0.");
    CardSamples(out, cards, [](const CardFigures& card) { return card.lastSucceeded ? 1.0 : 0.0; });
    out.Family("lumochron_card_reach_ratio", "gauge",
               "The share of the card's last eight passes that set its clock.");
    CardSamples(out, cards, [](const CardFigures& card) { return card.reachRatio; });
    out.Family("lumochron_card_reach_passes", "gauge",
               "How many of the last eight passes the reach ratio counts (fewer for a new card).");
    CardSamples(out, cards,
                [](const CardFigures& card) { return static_cast<double>(card.reachPasses); });
    out.Family("lumochron_card_corrections_total", "counter", "Corrections the card took.");
    CardSamples(out, cards,
                [](const CardFigures& card) { return static_cast<double>(card.corrections); });
    out.Family("lumochron_card_correction_failures_total", "counter",
               "Corrections of the card that failed.");
    CardSamples(out, cards,
                [](const CardFigures& card) { return static_cast<double>(card.failures); });
    out.Family("lumochron_card_skipped_datagrams_total", "counter",
               "Datagrams the card's correction passed over while it waited for the reply: "
               "from another address or port, or not a sound frame.");
    CardSamples(out, cards,
                [](const CardFigures& card) { return static_cast<double>(card.skippedDatagrams); });
    // A service that does not search for cards leaves these metrics out entirely, so that zeros
    // are not mistaken for a search that found nothing.
    if (snapshot.inventory.on) {
        // The position in this list is the index into counts, so the words must follow the order
        // of InventoryState. Counts of 3, 1, 0, 0, 0 read as three found and one missing.
        static constexpr const char* kStates[] = {"found", "missing", "unlisted", "clash",
                                                  "replaced"};
        out.Family("lumochron_inventory_last_search_timestamp_seconds", "gauge",
                   "When the service's last search for cards ended, in Unix seconds; 0 before "
                   "the first.");
        out.Sample(snapshot.inventory.lastSearch);
        out.Family("lumochron_inventory_cards", "gauge",
                   "Cards of the inventory by state: listed and found, listed and missing, "
                   "found and not listed, clashing (two at one address), replaced.");
        for (std::size_t i = 0; i < snapshot.inventory.counts.size(); ++i) {
            out.Sample({{"state", kStates[i]}}, static_cast<double>(snapshot.inventory.counts[i]));
        }
        out.Family("lumochron_inventory_card", "gauge",
                   "1 for each card of the inventory, listed or found, with its state.");
        for (const InventoryFigure& card : snapshot.inventory.cards) {
            out.Sample({{"ip", card.address}, {"state", card.state}}, 1);
        }
    }
    // The cast is needed because Text only accepts an object that is given up.
    return std::move(out).Text();
}

FileOutcome WriteMetricsFile(const std::string& path, const std::string& text) {
    // The exporter reads the file as another user.
    return PublishFile(path, text, 0644);
}

// The store and the clock are held by reference and must outlive this object. The start time is
// taken in the body, once the clock member is set.
ServiceMetrics::ServiceMetrics(std::string path, const CardStore& store, const Clock& clock,
                               std::string version)
    : m_path(std::move(path)),
      m_store(store),
      m_clock(clock),
      m_writeNews(kFmtMetricsNotWritten),
      m_historyNews(kFmtHistoryNotWritten) {
    m_service.version = std::move(version);
    m_service.start = Now();
}

double ServiceMetrics::Now() const {
    // A duration in double keeps the fraction of a second, so 1500 ms after the epoch gives 1.5.
    return std::chrono::duration<double>(m_clock.Now().time_since_epoch()).count();
}

void ServiceMetrics::Schedule(CorrectionMode mode, std::chrono::seconds interval) {
    m_service.mode = mode;
    m_service.intervalSeconds = interval.count();
}

void ServiceMetrics::PassStarted() {
    // PassEnded subtracts this time, so each pass has to start here before it ends there. Until
    // then the duration and the card counts still describe the pass before.
    m_pass.lastStart = Now();
    ++m_pass.passes;
}

void ServiceMetrics::PassEnded(const PassCounts& counts) {
    m_pass.lastDuration = Now() - m_pass.lastStart;
    m_pass.succeeded = counts.succeeded;
    m_pass.failed = counts.failed;
}

void ServiceMetrics::CardResult(CardId card, bool succeeded, std::uint32_t skipped) {
    const std::optional<std::size_t> index = m_store.IndexOf(card);
    // A card that is no longer in the store has no address to file the result under, so the result
    // is dropped.
    if (!index) {
        return;
    }
    // The first result of an address creates its entry with everything at zero.
    Card& figures = m_cards[CardAddress(m_store.At(*index))];
    figures.lastAttempt = Now();
    figures.skippedDatagrams += skipped;
    if (succeeded) {
        // Copied rather than read from the clock again, so that after a success both times are
        // exactly equal.
        figures.lastSuccess = figures.lastAttempt;
        ++figures.corrections;
    } else {
        ++figures.failures;
    }
    // The outcomes move up one bit and the new one enters at bit 0; the cast to eight bits drops
    // the ninth oldest. From 00000010 with two passes, a success gives 00000101 with three; from
    // 11111111, a failure gives 11111110.
    figures.bits = static_cast<std::uint8_t>(figures.bits << 1 | (succeeded ? 1 : 0));
    // Stops at eight, the number of outcomes the bits can hold, so that the ratio is never divided
    // by more passes than are remembered.
    figures.passes = std::min<std::size_t>(figures.passes + 1, 8);
}

void ServiceMetrics::SecondTry(::SecondTry why) {
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // field. Any reason other than Unresolved counts as a late answer.
    ++(why == ::SecondTry::Unresolved ? m_pass.secondTriesUnresolved
                                      : m_pass.secondTriesLateAnswer);
}

void ServiceMetrics::Broadcast(bool sent) {
    // Counts every try, so the broadcasts that left are this number less the failures. A failed
    // one keeps the time of the last that was sent.
    ++m_pass.broadcasts;
    if (sent) {
        m_pass.lastBroadcast = Now();
    } else {
        ++m_pass.broadcastFailures;
    }
}

void ServiceMetrics::SkippedUnsynchronised() {
    ++m_service.requireSyncSkips;
}

void ServiceMetrics::Recorrected(Trigger trigger) {
    ++(trigger == Trigger::ClockStep ? m_service.clockStepCorrections
                                     : m_service.utcOffsetCorrections);
}

void ServiceMetrics::Loaded(bool succeeded) {
    m_service.lastReloadSucceeded = succeeded;
    // A failed reading keeps the older success time, so its age shows how long the settings in the
    // file have gone untaken.
    if (succeeded) {
        m_service.lastReloadSuccess = Now();
    }
}

void ServiceMetrics::Inventory(InventoryFigures figures) {
    m_inventory = std::move(figures);
    // Overwrites any search time the caller filled in, so this has to follow the move. Call it
    // right when the search ends.
    m_inventory.lastSearch = Now();
}

MetricsSnapshot ServiceMetrics::Snapshot() const {
    static constexpr const char* kModes[] = {"serial", "network", "usb-disk"};
    // Copies the figures, so later events do not change a snapshot already taken.
    MetricsSnapshot snapshot{m_service, m_pass, {}, m_inventory};
    snapshot.cards.reserve(m_store.Count());
    // A card listed twice would give its series twice, which makes node_exporter
    // refuse the file: the first stands for both.
    std::unordered_set<std::string> listed;
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        const ScreenInfo& info = m_store.At(i);
        CardFigures card;
        card.address = CardAddress(info);
        if (!listed.insert(card.address).second) {
            continue;
        }
        card.model = ModelName(info.CardType);
        // A type without a model name shows its number instead, so the label is not empty.
        if (card.model.empty()) {
            card.model = std::to_string(info.CardType);
        }
        // The range check guards the array index: 1 gives "network", while a value outside 0 to 2,
        // such as 7, is written as "7".
        card.link = info.CommunicationMode >= 0 && info.CommunicationMode <= 2
                        ? kModes[info.CommunicationMode]
                        : std::to_string(info.CommunicationMode);
        card.name = ShownCardName(info.Name);
        // Looked up with find because this method is const and must not create entries. A card
        // with no result yet keeps the zeros of CardFigures, which stand for never.
        if (const auto found = m_cards.find(card.address); found != m_cards.end()) {
            const Card& figures = found->second;
            card.lastSuccess = figures.lastSuccess;
            card.lastAttempt = figures.lastAttempt;
            card.lastSucceeded = (figures.bits & 1) != 0;
            card.reachPasses = figures.passes;
            // Passes can be 0 for an entry read from a history with empty outcomes, so the
            // division is guarded. Bits 00000101 over three passes give 2 / 3, about 0.667; bits
            // above the counted passes are always 0 and add nothing.
            card.reachRatio = figures.passes == 0 ? 0.0
                                                  : std::popcount(figures.bits) /
                                                        static_cast<double>(figures.passes);
            card.corrections = figures.corrections;
            card.failures = figures.failures;
            card.skippedDatagrams = figures.skippedDatagrams;
        }
        snapshot.cards.push_back(std::move(card));
    }
    return snapshot;
}

std::optional<std::string> ServiceMetrics::Write() {
    // The outcome goes through m_writeNews, which remembers earlier ones, so that a failure that
    // lasts does not give a line at each write.
    return m_writeNews.After(WriteMetricsFile(m_path, MetricsText(Snapshot())), m_path);
}

std::optional<std::string> ServiceMetrics::KeepHistory(std::string path) {
    // Stored before the reading, so that SaveHistory works even when the old file is left out
    // below.
    m_historyPath = std::move(path);
    std::string text;
    if (const FileOutcome read = ReadFile(m_historyPath, text, 64 << 20); !read) {
        return FormatText(kFmtHistoryLeftOut, read.Message());
    }
    // Empty text is not valid JSON and would be reported as damaged if it went on to the parser.
    if (text.empty()) {
        return std::nullopt;  // none yet
    }
    // {"cards": [{"address": "10.78.0.1:5005", "lastSuccess": 1797442826.0,
    //             "lastAttempt": 1797442826.0, "outcomes": "10"}, ...]}: the
    // outcomes newest first, 1 for a success, one for each pass counted.
    std::unordered_map<std::string, Card> cards;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // fails the check below.
    const nlohmann::json history = nlohmann::json::parse(text, nullptr, false);
    const auto damaged = [this] { return FormatText(kFmtHistoryDamaged, m_historyPath); };
    // The order matters: reading a missing key of a const JSON object with [] is not allowed, so
    // contains is asked first. The entries below are checked the same way.
    if (!history.is_object() || !history.contains("cards") || !history["cards"].is_array()) {
        return damaged();
    }
    for (const nlohmann::json& entry : history["cards"]) {
        if (!entry.is_object() || !entry.contains("address") || !entry["address"].is_string() ||
            !entry.contains("lastSuccess") || !entry["lastSuccess"].is_number() ||
            !entry.contains("lastAttempt") || !entry["lastAttempt"].is_number() ||
            !entry.contains("outcomes") || !entry["outcomes"].is_string()) {
            return damaged();
        }
        const std::string outcomes = entry["outcomes"].get<std::string>();
        // More than eight outcomes would not fit the bits. An empty string is accepted and means a
        // card with no pass counted.
        if (outcomes.size() > 8 || outcomes.find_first_not_of("01") != std::string::npos) {
            return damaged();
        }
        Card card;
        card.lastSuccess = entry["lastSuccess"].get<double>();
        card.lastAttempt = entry["lastAttempt"].get<double>();
        card.passes = outcomes.size();
        // The text has the newest outcome first, so it is read from its end: each shift pushes
        // older outcomes up and the newest lands in bit 0. For "10", the 0 goes in first and then
        // the 1, which gives bits 00000001 with two passes.
        for (auto bit = outcomes.rbegin(); bit != outcomes.rend(); ++bit) {
            card.bits = static_cast<std::uint8_t>(card.bits << 1 | (*bit == '1' ? 1 : 0));
        }
        // If an address occurs twice, the later entry wins. The correction, failure and datagram
        // counters are not in the file and start from 0.
        cards[entry["address"].get<std::string>()] = card;
    }
    // Only reached when every entry was sound: one damaged entry leaves the figures in memory as
    // they were, instead of half a history.
    m_cards = std::move(cards);
    return std::nullopt;
}

std::optional<std::string> ServiceMetrics::SaveHistory() {
    // No path means KeepHistory was never given one, and there is nothing to save or report.
    if (m_historyPath.empty()) {
        return std::nullopt;
    }
    // The cards of the list now: the history of one a reload removed goes with it.
    nlohmann::json cards = nlohmann::json::array();
    std::unordered_set<std::string> listed;
    for (std::size_t i = 0; i < m_store.Count(); ++i) {
        const std::string address = CardAddress(m_store.At(i));
        const auto found = m_cards.find(address);
        // Skips cards without a recorded result and the second listing of an address, so each
        // address is written at most once.
        if (found == m_cards.end() || !listed.insert(address).second) {
            continue;
        }
        const Card& card = found->second;
        std::string outcomes;
        for (std::size_t pass = 0; pass < card.passes; ++pass) {
            // Starts at bit 0, the newest, and so writes the order KeepHistory expects: bits
            // 00000011 over three passes give "110". Going by passes rather than by eight bits
            // keeps outcomes that never happened out of the file.
            outcomes += (card.bits >> pass & 1) != 0 ? '1' : '0';
        }
        // The JSON library turns a list of pairs that each begin with a string into an object, so
        // this appends one object with four keys.
        cards.push_back({{"address", address},
                         {"lastSuccess", card.lastSuccess},
                         {"lastAttempt", card.lastAttempt},
                         {"outcomes", outcomes}});
    }
    const std::string text = nlohmann::json{{"cards", std::move(cards)}}.dump() + "\n";
    // Unlike the metrics file, which another user reads, the history is read back by the service
    // itself, so 0600 limits it to the file's owner. Its news is kept apart from Write's, so
    // trouble with one file does not hide trouble with the other.
    return m_historyNews.After(
        ReplaceFile(
            m_historyPath, [&text]() -> std::optional<std::string> { return text; }, 0600),
        m_historyPath);
}

std::optional<std::string> CardHistoryPath() {
    const std::optional<std::string> directory = ServiceStateDir();
    // Without a state directory there is no path to offer, and the caller gets an empty result
    // instead of a fallback location.
    if (!directory) {
        return std::nullopt;
    }
    return PathIn(*directory, "cards.json");
}
