#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/FileIo.h"
#include "res/StringTable.h"

// What the log says of a file that is written again and again (run's state file, the
// metrics, the cards' history): only a change, so that a full disk is told once and
// not at every write. A write that fails after one that worked gives `failed` with
// the failure's message; one that works after a failure says that the path is
// written again.
class WriteNews {
public:
    explicit WriteNews(TextFormat<std::string_view> failed) : m_failed(failed) {}

    // The line for this write of path, when it changes what the last one gave.
    std::optional<std::string> After(const FileOutcome& written, std::string_view path);
    // Whether the last write failed.
    bool Failing() const { return m_failing; }

private:
    TextFormat<std::string_view> m_failed;
    bool m_failing = false;
};
