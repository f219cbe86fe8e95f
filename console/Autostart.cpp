#include "console/Autostart.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "cardlist/FileIo.h"
#include "cardlist/ModuleDir.h"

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

std::string AutostartEntryName(const std::string& executablePath) {
    const std::string file = std::filesystem::path(executablePath).filename().string();
    return file.substr(0, file.find('.'));
}

std::string AutostartEntryPath(const std::string& executablePath) {
    return ConfigHome() + "/autostart/" + AutostartEntryName(executablePath) + ".desktop";
}

std::string DesktopExecArgument(const std::string& path) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#`()";
    const bool quote = path.find_first_of(kReserved) != std::string::npos;
    std::string argument = quote ? "\"" : "";
    for (const char c : path) {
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
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           EscapeStringValue(AutostartEntryName(executablePath)) + "\n" +
           "Exec=" + DesktopExecArgument(executablePath) + "\n";
}

bool WriteAutostartEntry(const std::string& executablePath) {
    return ReplaceFile(AutostartEntryPath(executablePath),
                       [&] { return std::optional(AutostartEntryText(executablePath)); });
}

void RemoveAutostartEntry(const std::string& executablePath) {
    std::remove(AutostartEntryPath(executablePath).c_str());
}
