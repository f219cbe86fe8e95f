/*
 * Takes JSON text apart into strings that tests can compare. Values are kept as serialised text,
 * so a string keeps its quotes until JsonString removes them. Text that does not parse yields an
 * empty result instead of an exception.
 */
#include "tests/support/JsonText.h"

#include <nlohmann/json.hpp>

std::optional<std::vector<JsonRow>> JsonRows(std::string_view text) {
    const nlohmann::json array = nlohmann::json::parse(text, nullptr, false);
    // Also catches text that failed to parse, since a discarded value is no array. An empty array
    // passes and gives an empty list.
    if (!array.is_array()) {
        return std::nullopt;
    }
    std::vector<JsonRow> rows;
    rows.reserve(array.size());
    for (const nlohmann::json& object : array) {
        if (!object.is_object()) {
            return std::nullopt;
        }
        JsonRow& row = rows.emplace_back();
        for (const auto& [key, value] : object.items()) {
            row.emplace(key, value.dump());
        }
    }
    return rows;
}

std::optional<std::string> JsonAt(std::string_view text, const std::string& pointer) {
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    try {
        // Throws for a malformed pointer as well as a missing element. With [{"a":1}], "/0/a"
        // gives 1 and "/1" gives nothing.
        return document.at(nlohmann::json::json_pointer(pointer)).dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string JsonString(std::string_view valueText) {
    const nlohmann::json value = nlohmann::json::parse(valueText, nullptr, false);
    // A number, an object or broken text gives the same empty string as "" does.
    return value.is_string() ? value.get<std::string>() : std::string();
}
