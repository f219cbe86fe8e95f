/*
 * Compares each write's outcome with the remembered one, so a first write that works gives no
 * line.
 */
#include "cli/WriteNews.h"

#include "res/StringIds.h"

std::optional<std::string> WriteNews::After(const FileOutcome& written, std::string_view path) {
    if (!written == m_failing) {
        return std::nullopt;
    }
    m_failing = !written;
    return m_failing ? FormatText(m_failed, written.Message())
                     : FormatText(kFmtStateWrittenAgain, path);
}
