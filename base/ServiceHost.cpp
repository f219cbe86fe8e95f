#include "base/ServiceHost.h"

// Each word is one argument of CommandLineToArgvW's reading: a word without a blank,
// a tab or a quote stands as it is; any other is quoted, a quote in it escaped by a
// backslash and each run of backslashes before a quote (its own or the closing one)
// doubled, since only there do backslashes escape.
std::string CommandLineText(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) {
            line += ' ';
        }
        if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}
