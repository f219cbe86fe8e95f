/*
 * Writes card lists as CSV or JSON text and reads such text back into records. ReadCardFile picks
 * the reader by the first character that is not blank; both readers reduce each card to the same
 * text fields and pass them to one CardChecker, so both formats obey the same rules. A bad card is
 * refused with its line and reading goes on, while a fault in the file as a whole sets the error
 * and leaves no cards. Nothing here changes the store: accepted cards are only returned in the
 * result.
 */
#include "cardlist/CardTransfer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/AsciiLower.h"
#include "cardlist/CardEntry.h"
#include "cardlist/CardName.h"
#include "link/CardModel.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

using Json = nlohmann::json;

// Stands in for a model that is absent or empty.
constexpr int kDefaultFamily = 21;
// Stands in only where the file has no port column or field. A port that is present but empty
// replaces it and goes to the check as empty text.
constexpr std::int32_t kDefaultPort = 5005;

// A field of a line without the blanks and tabs around it.
std::string_view TrimField(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One card as a file gives it, before the checks.
struct CardFields {
    std::size_t line = 0;
    std::string ip;
    std::string model;
    std::string port;
    std::string name;
};

// Checks cards in file order against the store and the cards accepted before them,
// comparing addresses as addresses.
class CardChecker {
public:
    // Addresses are kept as their four bytes, so two spellings of one address collide. A stored
    // address that gives no bytes is passed over.
    explicit CardChecker(const CardStore& store) {
        for (std::size_t i = 0; i < store.Count(); ++i) {
            if (const auto bytes = IpAddressBytes(store.At(i).Ip())) {
                m_addresses.insert(*bytes);
            }
        }
    }

    // The first check that fails ends the work, so a card lands in exactly one of cards, refused
    // and duplicates.
    void Check(const CardFields& fields, CardImport& result) {
        auto refuse = [&](std::string message) {
            result.refused.push_back({fields.line, std::move(message)});
        };
        const std::optional<int> family =
            fields.model.empty() ? kDefaultFamily : ModelFamily(fields.model);
        if (!family) {
            refuse(FormatText(kFmtUnknownModel, fields.model));
            return;
        }
        const CardEntry entry = CheckCardEntry(fields.ip, fields.port);
        if (entry.error == CardEntryError::BadAddress) {
            refuse(entry.Refusal() + ": \"" + fields.ip + "\"");
            return;
        }
        if (!entry.Accepted()) {
            refuse(entry.Refusal());
            return;
        }
        const CardName name = CheckCardName(fields.name);
        if (!name.Accepted()) {
            refuse(*name.refusal);
            return;
        }
        const std::string& ip = entry.ip;
        // The insert both tests for the address and reserves it for later lines. It comes after
        // the other checks so that a refused card reserves nothing: a correct line for the same
        // address further down is still accepted. The dereference relies on CheckCardEntry having
        // accepted the address.
        if (!m_addresses.insert(*IpAddressBytes(ip)).second) {
            result.duplicates.push_back({fields.line, ip + ": " + LoadResString(kMsgIpInUse)});
            return;
        }
        ScreenInfo record;
        record.CardType = *family;
        record.CommunicationMode = 1;
        record.NetPort = entry.port;
        record.SetIp(ip);
        record.Name = name.text;
        result.cards.push_back(record);
    }

private:
    std::set<std::array<std::uint8_t, 4>> m_addresses;
};

// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        std::string field;
        if (at < line.size() && line[at] == '"') {
            // A doubled quote stands for one and a single quote ends the field: "Hall ""B""" is
            // read as Hall "B". Blanks inside the quotes are kept.
            for (++at;; ++at) {
                if (at >= line.size()) {
                    return std::nullopt;  // an unclosed quote
                }
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at];
            }
            // Only blanks may stand between the closing quote and the next comma. Without a comma
            // the count is computed from npos and is larger than what is left, so substr takes the
            // rest of the line.
            const std::size_t comma = line.find(',', at);
            if (!TrimField(line.substr(at, comma - at)).empty()) {
                return std::nullopt;  // text after the closing quote
            }
            at = comma;
        } else {
            const std::size_t comma = line.find(',', at);
            field = TrimField(line.substr(at, comma - at));
            at = comma;
        }
        fields.push_back(std::move(field));
        if (at == std::string_view::npos) {
            return fields;
        }
        ++at;
    }
}

void ReadCsv(std::string_view text, CardChecker& checker, CardImport& result) {
    enum Column { kIp, kModel, kPort, kName };
    // Each name is erased once used, so a column given twice in the header is refused as unknown.
    std::map<std::string, Column> known = {
        {"ip", kIp}, {"model", kModel}, {"port", kPort}, {"name", kName}};
    std::vector<Column> columns;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Blank lines are skipped but have been counted, so the numbers in messages stay those of
        // the file.
        if (TrimField(line).empty()) {
            continue;
        }
        const std::optional<std::vector<std::string>> fields = SplitCsvLine(line);
        // Empty columns mean that the header is still to come; an accepted header has at least the
        // ip column. A header with an unclosed quote yields no fields and is therefore reported as
        // lacking ip.
        if (columns.empty()) {
            for (const std::string& name : fields.value_or(std::vector<std::string>{})) {
                const auto column = known.find(AsciiLower(name));
                if (column == known.end()) {
                    result.error =
                        FormatText(kFmtHeaderUnknownColumn, static_cast<int>(lineNumber), name);
                    return;
                }
                columns.push_back(column->second);
                known.erase(column);
            }
            if (std::find(columns.begin(), columns.end(), kIp) == columns.end()) {
                result.error = FormatText(kFmtHeaderNoIp, static_cast<int>(lineNumber));
                return;
            }
            continue;
        }
        // The count has to match exactly, because the fields are assigned to columns by position:
        // under "ip,model,port" a line of two fields is refused.
        if (!fields || fields->size() != columns.size()) {
            result.refused.push_back(
                {lineNumber, fields ? FormatText(kFmtFieldCount, static_cast<int>(columns.size()),
                                                 static_cast<int>(fields->size()))
                                    : LoadResString(kMsgUnclosedQuote)});
            continue;
        }
        CardFields card{lineNumber, {}, {}, std::to_string(kDefaultPort), {}};
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string& target = columns[i] == kIp      ? card.ip
                                  : columns[i] == kModel ? card.model
                                  : columns[i] == kPort  ? card.port
                                                         : card.name;
            target = (*fields)[i];
        }
        checker.Check(card, result);
    }
    if (columns.empty()) {
        result.error = LoadResString(kMsgCardFileEmpty);
    }
}

std::size_t LineAt(std::string_view text, std::size_t offset) {
    // The clamp keeps the count inside the text when the parser's position lies past its end.
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The line on which each element of a well-formed top-level JSON array starts.
std::vector<std::size_t> ElementLines(std::string_view text) {
    // The parsed values do not carry their lines, so the text is scanned once more. For "[", a
    // line break, "{}," and another line break before "{}]", the result is 2 and 3.
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool expectElement = false;
    for (const char c : text) {
        if (c == '\n') {
            ++line;
        }
        // Brackets and commas inside strings must not count, and an escaped quote does not end a
        // string.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        // This stands before the switch because an element's own opening bracket raises the depth
        // there. The test for ']' keeps an empty array from yielding a line.
        if (depth == 1 && expectElement && std::isspace(static_cast<unsigned char>(c)) == 0 &&
            c != ']') {
            lines.push_back(line);
            expectElement = false;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // True only for the outermost bracket; a nested one leaves no element expected
                // until the next comma at depth 1.
                expectElement = ++depth == 1;
                break;
            case ']':
            case '}':
                --depth;
                break;
            case ',':
                expectElement = depth == 1;
                break;
            default:
                break;
        }
    }
    return lines;
}

// A JSON value as the text a CSV field would hold; nothing for a value of the wrong
// kind.
std::optional<std::string> FieldText(const Json& value) {
    if (value.is_string()) {
        return std::string(TrimField(value.get<std::string>()));
    }
    // Unsigned is asked first, since is_number_integer is true for it too and a value above the
    // int64 range would not survive the signed conversion. Fractions, booleans, null, arrays and
    // objects give nothing.
    if (value.is_number_unsigned()) {
        return std::to_string(value.get<std::uint64_t>());
    }
    if (value.is_number_integer()) {
        return std::to_string(value.get<std::int64_t>());
    }
    return std::nullopt;
}

void ReadJson(std::string_view text, CardChecker& checker, CardImport& result) {
    Json cards;
    try {
        cards = Json::parse(text);
    } catch (const Json::parse_error& error) {
        // The parser counts bytes from 1, LineAt from 0.
        result.error = FormatText(kFmtBadJsonAtLine, static_cast<int>(LineAt(text, error.byte - 1)),
                                  error.what());
        return;
    } catch (const Json::exception& error) {
        // Well-formed, but a number beyond what a double holds.
        result.error = FormatText(kFmtBadJson, error.what());
        return;
    }
    if (!cards.is_array()) {
        result.error = LoadResString(kMsgExpectedCardArray);
        return;
    }
    const std::vector<std::size_t> lines = ElementLines(text);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Json& card = cards[i];
        const std::size_t line = i < lines.size() ? lines[i] : 0;
        if (!card.is_object()) {
            result.refused.push_back({line, LoadResString(kMsgExpectedCardObject)});
            continue;
        }
        CardFields fields{line, {}, {}, std::to_string(kDefaultPort), {}};
        std::string problem;
        // One bad field refuses the whole card. With several, the last one met is reported, as
        // each overwrites the problem before it.
        for (const auto& [key, value] : card.items()) {
            std::string* target = key == "ip"      ? &fields.ip
                                  : key == "model" ? &fields.model
                                  : key == "port"  ? &fields.port
                                  : key == "name"  ? &fields.name
                                                   : nullptr;
            const std::optional<std::string> valueText = FieldText(value);
            if (target == nullptr) {
                problem = FormatText(kFmtUnknownField, key);
            } else if (!valueText) {
                problem = FormatText(kFmtFieldNotText, key);
            } else {
                *target = *valueText;
            }
        }
        // A missing ip is reported only when no field was at fault.
        if (problem.empty() && !card.contains("ip")) {
            problem = LoadResString(kMsgCardHasNoIp);
        }
        if (!problem.empty()) {
            result.refused.push_back({line, problem});
            continue;
        }
        checker.Check(fields, result);
    }
}

// A CSV field that reads back as the text: quoted, with its quotes doubled, where it
// holds a comma or a quote.
std::string CsvField(const std::string& text) {
    // Quotes are doubled as SplitCsvLine expects: Hall "B", left becomes "Hall ""B"", left".
    if (text.find_first_of(",\"") == std::string::npos) {
        return text;
    }
    std::string field = "\"";
    for (const char c : text) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + '"';
}

}  // namespace

std::string ExportCards(const std::vector<ScreenInfo>& cards, CardFileFormat format) {
    // The name column appears once a single card has a name. Cards without one then end in an
    // empty field, so that every line has as many fields as the header.
    const bool named = std::any_of(cards.begin(), cards.end(),
                                   [](const ScreenInfo& card) { return !card.Name.empty(); });
    std::string text = format == CardFileFormat::Json ? "["
                       : named                        ? "ip,model,port,name\n"
                                                      : "ip,model,port\n";
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ScreenInfo& record = cards[i];
        // dump() throws on text that is not UTF-8, so the stored name is converted before it goes
        // into the JSON value.
        const std::string name = ShownCardName(record.Name);
        if (format == CardFileFormat::Csv) {
            text += record.Ip() + "," + ModelName(record.CardType) + "," +
                    std::to_string(record.NetPort) + (named ? "," + CsvField(name) : "") + "\n";
            continue;
        }
        Json card = {
            {"ip", record.Ip()}, {"model", ModelName(record.CardType)}, {"port", record.NetPort}};
        if (!name.empty()) {
            card["name"] = name;
        }
        // The separator goes before each element, so none trails the last. Each card has its own
        // line, and an empty list becomes "[]".
        text += (i == 0 ? "\n  " : ",\n  ") + card.dump();
    }
    if (format == CardFileFormat::Json) {
        text += cards.empty() ? "]\n" : "\n]\n";
    }
    return text;
}

// Exports the records as held in memory, including edits not yet saved to the settings file.
std::string ExportCards(const CardStore& store, CardFileFormat format) {
    std::vector<ScreenInfo> cards;
    cards.reserve(store.Count());
    for (std::size_t i = 0; i < store.Count(); ++i) {
        cards.push_back(store.At(i));
    }
    return ExportCards(cards, format);
}

CardImport ReadCardFile(std::string_view text, const CardStore& store) {
    // The byte order mark has to go first: left in place, it would be the first character found
    // below and would send JSON to the CSV reader.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    CardImport result;
    CardChecker checker(store);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // A lone object goes to the JSON reader too, so that its refusal speaks of the expected array
    // instead of an unknown CSV column.
    if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{')) {
        ReadJson(text, checker, result);
    } else {
        ReadCsv(text, checker, result);
    }
    // With an error set, the three lists are empty whatever the reader had put into them.
    if (result.error) {
        result.cards.clear();
        result.refused.clear();
        result.duplicates.clear();
    }
    return result;
}
