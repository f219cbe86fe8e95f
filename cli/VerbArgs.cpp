/*
 * Takes options out of a verb's words by name, in whatever order they were typed. Each taken
 * option is erased, so Positionals must come last: what still begins with "--" is then unknown.
 * Only the first error is kept.
 */
#include <algorithm>
#include <ostream>

#include "cli/CliContext.h"

// A missing value also returns nothing, so only m_error tells it from an absent option. Only the
// first occurrence is taken; a repeated one stays in m_words.
std::optional<std::string> VerbArgs::TakeOption(const std::string& name) {
    auto it = std::find(m_words.begin(), m_words.end(), name);
    if (it == m_words.end()) {
        return std::nullopt;
    }
    if (std::next(it) == m_words.end()) {
        if (!m_error) {
            m_error = name + " needs a value";
        }
        m_words.erase(it);
        return std::nullopt;
    }
    std::string value = *std::next(it);
    m_words.erase(it, std::next(it, 2));
    return value;
}

bool VerbArgs::TakeFlag(const std::string& name) {
    auto it = std::find(m_words.begin(), m_words.end(), name);
    if (it == m_words.end()) {
        return false;
    }
    m_words.erase(it);
    return true;
}

std::vector<std::string> VerbArgs::Positionals() {
    for (const std::string& word : m_words) {
        if (word.rfind("--", 0) == 0 && !m_error) {
            m_error = "unknown option " + word;
        }
    }
    return m_words;
}

int UsageError(CliContext& context, const std::string& message) {
    context.err << "lumochron-cli: " << message << "\n";
    return kExitUsage;
}
