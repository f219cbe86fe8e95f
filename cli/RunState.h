#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "link/LinkFailure.h"

class CardStore;
class StatusLists;

#include "base/Process.h"

// The state file of a running `run`, which `status` reads: run.json in RuntimeStateDir()
// ($XDG_RUNTIME_DIR/lumochron, or /run/lumochron without a runtime directory).
std::string DefaultStatePath();
// The system unit's state file: run.json in SystemRuntimeStateDir().
std::string SystemStatePath();
// This user's: run.json in UserRuntimeStateDir().
std::string UserStatePath();

// One card's result in a pass, with what the card list says of the card.
struct CardOutcome {
    std::string address;  // "10.78.0.1"
    int port = 0;
    std::string model;  // "LM2100", the family code when it names no model
    bool succeeded = false;
    LinkFailure failure = LinkFailure::None;  // why it failed

    bool operator==(const CardOutcome&) const = default;
};

// The record of a card that the state file, status --json and correct ip --json
// give: {"address", "port", "model", "succeeded", "reason", "reasonText"}, the reason
// a word ("no_reply", "bad_crc", "wrong_answer", "refused", "socket_error") or null
// for a success, and its text in the current language.
void to_json(nlohmann::json& json, const CardOutcome& outcome);
// Reads such a record (the reason's text is made anew); throws nlohmann's exceptions
// for one that is not.
void from_json(const nlohmann::json& json, CardOutcome& outcome);
// The results of a pass so far, from its status lists, in the order of the card list.
std::vector<CardOutcome> PassOutcomes(const StatusLists& lists, const CardStore& store);

// The lock that one `run` of a user holds while it runs: run.lock beside the state file.
std::string RunLockPath(const std::string& statePath);

// What the state file says: one JSON object, written anew at each change. Times are
// Unix seconds.
struct RunState {
    long pid = 0;
    std::uint64_t processStart = 0;  // ProcessStartTicks of pid
    std::string settings;            // the settings file's path
    std::string mode = "none";       // ModeName of the mode
    std::int64_t intervalSeconds = 0;
    bool requireSync = false;
    std::optional<double> lastBroadcast;

    // The last IP pass, as far as it has come.
    struct Pass {
        double started = 0;
        std::optional<double> ended;
        std::int64_t cards = 0;
        std::int64_t succeeded = 0;
        std::int64_t failed = 0;
        std::vector<CardOutcome> results;  // once it has ended

        bool operator==(const Pass&) const = default;
    };
    std::optional<Pass> lastPass;

    // The inventory after the last search for cards, when the service searches.
    struct InventoryCard {
        std::string address;  // "10.78.0.1"
        std::string name;     // the card list's, empty for none
        std::string state;    // InventoryStateWord
        std::string mac;      // empty when not found or not resolved

        bool operator==(const InventoryCard&) const = default;
    };
    struct Inventory {
        double searched = 0;  // when the last search ended
        std::vector<InventoryCard> cards;

        bool operator==(const Inventory&) const = default;
    };
    std::optional<Inventory> inventory;

    bool operator==(const RunState&) const = default;
};

// The state file's text, ended by a newline.
std::string RunStateFileText(const RunState& state);

// The state in a state file's text. Nothing when the text is no state file that run
// wrote: not a JSON object with an integer pid and an unsigned processStart, or a
// field of another type. A missing field has its default; a time that is no number
// counts as missing, except the start of the last pass.
std::optional<RunState> ReadRunState(const std::string& text);
