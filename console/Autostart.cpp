/*
 * Derives the user's autostart entry from the built-in desktop entry by exchanging its Exec line.
 * Writing and removing both compute the path afresh, so they meet at the same file as long as the
 * environment stays the same.
 */
#include "console/Autostart.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/FileIo.h"
#include "base/ModuleDir.h"
#include "res/DesktopEntry.h"

namespace {

// The escapes every string value of a desktop file needs.
std::string EscapeStringValue(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string AutostartEntryPath() {
    return ConfigHome() + "/autostart/" + std::string(kDesktopId) + ".desktop";
}

// Two layers of escaping, in this order because a reader undoes the string escapes first and the
// quoting second. A path /a$b becomes "/a\$b" when quoted and stands in the file as "/a\\$b".
std::string DesktopExecArgument(const std::string& path) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";
    const bool quote = path.find_first_of(kReserved) != std::string::npos;
    std::string argument = quote ? "\"" : "";
    for (const char c : path) {
        // A single % would begin a field code in an Exec line.
        if (c == '%') {
            argument += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            argument += '\\';
        }
        argument += c;
    }
    if (quote) {
        argument += '"';
    }
    return EscapeStringValue(argument);
}

std::string AutostartEntryText(const std::string& executablePath) {
    std::string text;
    std::size_t at = 0;
    while (at < kDesktopEntry.size()) {
        // Without a final newline find gives npos; the size then ends the last line, and the step
        // past it ends the loop.
        const std::size_t end = std::min(kDesktopEntry.find('\n', at), kDesktopEntry.size());
        const std::string_view line = kDesktopEntry.substr(at, end - at);
        if (line.starts_with("Exec=")) {
            text += "Exec=" + DesktopExecArgument(executablePath);
        } else {
            text += line;
        }
        text += '\n';
        at = end + 1;
    }
    return text;
}

bool WriteAutostartEntry(const std::string& executablePath) {
    return static_cast<bool>(ReplaceFile(
        AutostartEntryPath(), [&] { return std::optional(AutostartEntryText(executablePath)); }));
}

void RemoveAutostartEntry() {
    std::remove(AutostartEntryPath().c_str());
}
