/*
 * Turns the state of a run into the JSON text of its state file and back, and builds the card
 * outcomes kept in it. PassOutcomes joins a pass's status lists with the card store,
 * RunStateFileText writes the state and ReadRunState parses it. Both directions convert the
 * outcomes through to_json and from_json, which nlohmann finds by overload and which share one
 * table of reason words. Optional parts that are absent are left out of the text, and the reader
 * answers a parse or type error with an empty result.
 */
#include "cli/RunState.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "base/ModuleDir.h"
#include "cardlist/CardStore.h"
#include "cardlist/StatusLists.h"
#include "link/CardModel.h"
#include "link/LinkFailureText.h"

namespace {

// A time of the file, or nothing when it is absent or no number.
std::optional<double> Time(const nlohmann::json& object, const char* key) {
    // On a const object, operator[] requires the key to exist, so contains has to be asked first.
    if (!object.contains(key) || !object[key].is_number()) {
        return std::nullopt;
    }
    return object[key].get<double>();
}

// The words of the reasons, as the records give them.
constexpr std::pair<LinkFailure, const char*> kReasons[] = {
    {LinkFailure::NoReply, "no_reply"},         {LinkFailure::BadCrc, "bad_crc"},
    {LinkFailure::WrongAnswer, "wrong_answer"}, {LinkFailure::Refused, "refused"},
    {LinkFailure::SocketError, "socket_error"},
};

}  // namespace

void to_json(nlohmann::json& json, const CardOutcome& outcome) {
    // None is not in the table, and neither is a reason that has no word. A failure of that kind
    // is written with a null reason, like a success; only the succeeded field then tells the two
    // apart.
    const auto reason =
        std::find_if(std::begin(kReasons), std::end(kReasons),
                     [&](const auto& entry) { return entry.first == outcome.failure; });
    const bool failed = !outcome.succeeded && reason != std::end(kReasons);
    json = {{"address", outcome.address},
            {"port", outcome.port},
            {"model", outcome.model},
            {"succeeded", outcome.succeeded},
            {"reason", failed ? nlohmann::json(reason->second) : nlohmann::json()},
            {"reasonText",
             failed ? nlohmann::json(LinkFailureText(outcome.failure)) : nlohmann::json()}};
}

void from_json(const nlohmann::json& json, CardOutcome& outcome) {
    // at() makes these fields mandatory, unlike the defaults in ReadRunState. One incomplete
    // record therefore throws, and ReadRunState refuses the whole text.
    outcome.address = json.at("address").get<std::string>();
    outcome.port = json.at("port").get<int>();
    outcome.model = json.at("model").get<std::string>();
    outcome.succeeded = json.at("succeeded").get<bool>();
    outcome.failure = LinkFailure::None;
    // A null reason leaves None in place, also for a failure that was written without a word.
    if (const nlohmann::json& reason = json.at("reason"); !reason.is_null()) {
        const std::string word = reason.get<std::string>();
        const auto known = std::find_if(std::begin(kReasons), std::end(kReasons),
                                        [&](const auto& entry) { return word == entry.second; });
        if (known == std::end(kReasons)) {
            // The type derives from nlohmann's exception class, so the catch in ReadRunState
            // treats an unknown word like a field of a wrong type.
            throw nlohmann::json::other_error::create(501, "unknown reason " + word, &json);
        }
        outcome.failure = known->first;
    }
}

std::vector<CardOutcome> PassOutcomes(const StatusLists& lists, const CardStore& store) {
    // The pointers refer into the lists, which must not change while this function runs. The
    // failures are entered second, so an id found in both lists would count as failed.
    std::unordered_map<CardId, std::pair<const StatusEntry*, bool>> results;
    for (const StatusEntry& entry : lists.Succeeded()) {
        results[entry.id] = {&entry, true};
    }
    for (const StatusEntry& entry : lists.Failed()) {
        results[entry.id] = {&entry, false};
    }
    std::vector<CardOutcome> outcomes;
    outcomes.reserve(results.size());
    // Walking the store rather than the map gives the order of the card list, as the map has none.
    // Cards without a result are passed over, and so are results whose id the store does not hold.
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const auto found = results.find(store.IdAt(i));
        if (found == results.end()) {
            continue;
        }
        const ScreenInfo& card = store.At(i);
        const auto [entry, succeeded] = found->second;
        std::string model = ModelName(card.CardType);
        // The address is the one in the status entry, while port and model come from the store. A
        // card type with an empty model name is given as its decimal number.
        outcomes.push_back({.address = entry->ipAddress,
                            .port = card.NetPort,
                            .model = model.empty() ? std::to_string(card.CardType) : model,
                            .succeeded = succeeded,
                            .failure = succeeded ? LinkFailure::None : entry->failure});
    }
    return outcomes;
}

std::string SystemStatePath() {
    return PathIn(SystemRuntimeStateDir(), "run.json");
}

std::string UserStatePath() {
    return PathIn(UserRuntimeStateDir(), "run.json");
}

std::string DefaultStatePath() {
    return PathIn(RuntimeStateDir(), "run.json");
}

std::string RunLockPath(const std::string& statePath) {
    // "/run/lumochron/run.json" gives "/run/lumochron/run.lock".
    return (std::filesystem::path(statePath).parent_path() / "run.lock").string();
}

std::string RunStateFileText(const RunState& state) {
    nlohmann::json file = {
        {"pid", state.pid},
        {"processStart", state.processStart},
        {"settings", state.settings},
        {"mode", state.mode},
        {"intervalSeconds", state.intervalSeconds},
        {"requireSync", state.requireSync},
    };
    // Without a broadcast the key is left out rather than set to null; Time reads either as
    // nothing.
    if (state.lastBroadcast) {
        file["lastBroadcast"] = *state.lastBroadcast;
    }
    if (const std::optional<RunState::Pass>& pass = state.lastPass) {
        nlohmann::json last = {{"started", pass->started},
                               {"cards", pass->cards},
                               {"succeeded", pass->succeeded},
                               {"failed", pass->failed}};
        if (pass->ended) {
            last["ended"] = *pass->ended;
        }
        // An empty list is left out too, and the reader puts an empty vector in its place.
        if (!pass->results.empty()) {
            last["results"] = pass->results;
        }
        file["lastPass"] = last;
    }
    if (const std::optional<RunState::Inventory>& inventory = state.inventory) {
        nlohmann::json cards = nlohmann::json::array();
        for (const RunState::InventoryCard& card : inventory->cards) {
            cards.push_back({{"address", card.address},
                             {"name", card.name},
                             {"state", card.state},
                             {"mac", card.mac}});
        }
        file["inventory"] = {{"searched", inventory->searched}, {"cards", cards}};
    }
    return file.dump() + "\n";
}

std::optional<RunState> ReadRunState(const std::string& text) {
    // With exceptions turned off, text that does not parse gives a discarded value, which is no
    // object and so fails the next check.
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    // nlohmann stores a parsed integer without a minus sign as unsigned, so a processStart of 5
    // passes and -5 does not. The pid may be either kind of integer.
    if (!file.is_object() || !file.contains("pid") || !file["pid"].is_number_integer() ||
        !file.contains("processStart") || !file["processStart"].is_number_unsigned()) {
        return std::nullopt;
    }
    try {
        RunState state;
        state.pid = file["pid"].get<long>();
        state.processStart = file["processStart"].get<std::uint64_t>();
        // value() gives the default only for a missing key. A key that is there with an
        // incompatible type throws, which ends in the catch below.
        state.settings = file.value("settings", "");
        state.mode = file.value("mode", "none");
        state.intervalSeconds = file.value("intervalSeconds", std::int64_t{0});
        state.requireSync = file.value("requireSync", false);
        state.lastBroadcast = Time(file, "lastBroadcast");
        // A missing lastPass becomes an empty object, which has no start, so the state is read
        // without a pass. A start that is there but no number refuses the whole text, since a pass
        // cannot be held without one.
        const nlohmann::json pass = file.value("lastPass", nlohmann::json::object());
        if (pass.contains("started")) {
            const std::optional<double> started = Time(pass, "started");
            if (!started) {
                return std::nullopt;
            }
            state.lastPass =
                RunState::Pass{.started = *started,
                               .ended = Time(pass, "ended"),
                               .cards = pass.value("cards", std::int64_t{0}),
                               .succeeded = pass.value("succeeded", std::int64_t{0}),
                               .failed = pass.value("failed", std::int64_t{0}),
                               .results = pass.value("results", std::vector<CardOutcome>{})};
        }
        if (file.contains("inventory")) {
            const nlohmann::json& inventory = file["inventory"];
            // value() throws when it is called on something that is no object, so an inventory
            // that is a list or a number refuses the text as well.
            RunState::Inventory read{inventory.value("searched", 0.0), {}};
            // value() returns a temporary, which the range-for keeps alive until the loop ends.
            for (const nlohmann::json& card : inventory.value("cards", nlohmann::json::array())) {
                read.cards.push_back({card.value("address", ""), card.value("name", ""),
                                      card.value("state", ""), card.value("mac", "")});
            }
            state.inventory = std::move(read);
        }
        return state;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a field of another type
    }
}
