// The INI engine on any file and any sequence of writes: the file reads back byte for
// byte, an accepted write reads back (in memory and once the written text is read
// again), a refused write changes nothing and has a reason, and keys no write touched
// read as before.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/IniFile.h"
#include "tests/fuzz/Require.h"

namespace {

constexpr std::string_view kBlanks = " \t\x1a";
constexpr std::size_t kBufferSize = 1 << 16;

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Why a section or key name cannot be written: it would not read back as itself.
bool IsUnwritableName(std::string_view name) {
    const bool blankEnd = !name.empty() && (kBlanks.find(name.front()) != std::string_view::npos ||
                                            kBlanks.find(name.back()) != std::string_view::npos);
    return name.find_first_of("\r\n[]=") != std::string_view::npos || name.starts_with(';') ||
           blankEnd;
}

// A value as a reader of the file sees it: without blanks at its ends and without one
// pair of surrounding quotes.
std::string AsRead(std::string_view value) {
    const std::size_t first = value.find_first_not_of(kBlanks);
    value = first == std::string_view::npos
                ? std::string_view()
                : value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

struct Written {
    std::string section;
    std::string key;
    std::string value;
    std::optional<std::int32_t> number;  // when written as a number
};

void RequireReadsBack(const IniFile& file, const Written& written) {
    Require(file.GetString(written.section, written.key, "\x01missing", kBufferSize) ==
                AsRead(written.value),
            "a written value reads back");
    if (written.number) {
        Require(file.GetInt(written.section, written.key, 0) == *written.number,
                "a written number reads back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string original = input.ConsumeRandomLengthString(4096);
    IniFile file(original);
    Require(file.Text() == original, "a file reads back byte for byte");

    using Name = std::pair<std::string, std::string>;  // lower-cased section and key
    std::map<Name, Written> written;
    std::map<Name, std::pair<Written, std::string>> untouched;  // with the value before
    for (int writes = 0; writes < 64 && input.remaining_bytes() > 0; ++writes) {
        Written write;
        const bool asNumber = input.ConsumeBool();
        write.section = input.ConsumeRandomLengthString(64);
        write.key = input.ConsumeRandomLengthString(64);
        const std::string before = file.Text();
        const std::string valueBefore =
            file.GetString(write.section, write.key, "\x01missing", kBufferSize);
        bool accepted = false;
        if (asNumber) {
            write.number = input.ConsumeIntegral<std::int32_t>();
            write.value = std::to_string(*write.number);
            accepted = file.WriteInt(write.section, write.key, *write.number);
        } else {
            write.value = input.ConsumeRandomLengthString(256);
            accepted = file.WriteString(write.section, write.key, write.value);
        }
        const Name name{Lower(write.section), Lower(write.key)};
        if (accepted) {
            RequireReadsBack(file, write);
            written[name] = write;
            untouched.erase(name);
            continue;
        }
        Require(IsUnwritableName(write.section) || IsUnwritableName(write.key) ||
                    write.value.find_first_of("\r\n") != std::string::npos,
                "a write is refused only for a name or value that cannot be written");
        Require(file.Text() == before, "a refused write changes nothing");
        if (!written.contains(name)) {
            untouched.emplace(name, std::make_pair(write, valueBefore));
        }
    }

    const IniFile again(file.Text());
    Require(again.Text() == file.Text(), "the written text reads back byte for byte");
    for (const auto& [name, write] : written) {
        RequireReadsBack(file, write);
        RequireReadsBack(again, write);
    }
    for (const auto& [name, probe] : untouched) {
        const auto& [write, valueBefore] = probe;
        Require(
            again.GetString(write.section, write.key, "\x01missing", kBufferSize) == valueBefore,
            "a key no write touched reads as before");
    }
    return 0;
}
