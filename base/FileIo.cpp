/*
 * Builds failure texts, remembering where the reason starts in those that open with a path, and
 * offers a file read that drops the reason.
 */
#include "base/FileIo.h"

#include <cstring>

FileOutcome FileOutcome::Failed(std::string message) {
    FileOutcome outcome;
    outcome.m_message = std::move(message);
    return outcome;
}

FileOutcome FileOutcome::SystemError(const std::string& path, int error) {
    return WithReason(path, std::strerror(error));
}

FileOutcome FileOutcome::WithReason(const std::string& path, const std::string& reason) {
    FileOutcome outcome = Failed(path + ": " + reason);
    // For "/a/Set.ini" (10 characters) the reason starts at 12, past the colon and space.
    outcome.m_reasonAt = path.size() + 2;
    return outcome;
}

std::optional<std::string> ReadFileText(const std::string& path) {
    std::string text;
    if (!ReadFile(path, text)) {
        return std::nullopt;
    }
    return text;
}
