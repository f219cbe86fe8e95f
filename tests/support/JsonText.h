#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// JSON the programs print or write, read by the tests. Values come back as JSON text
// ("\"10.78.0.1\"", "5005", "true"), so that a test sees their type as well.

// One object of an array: each key's value.
using JsonRow = std::map<std::string, std::string>;

// The objects of a JSON array of objects, in order; nullopt when text is not one.
std::optional<std::vector<JsonRow>> JsonRows(std::string_view text);

// The value at a JSON pointer ("/lastPass/ended", "/0/ip"); nullopt when text is not
// JSON or has no such value.
std::optional<std::string> JsonAt(std::string_view text, const std::string& pointer);

// The text of a JSON string value ("\"a\\\"b\"" gives a"b); empty when it is no string.
std::string JsonString(std::string_view valueText);
