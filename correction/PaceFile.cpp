/*
 * Keeps one slot spacing as three text lines and accepts it back only when header, machine and
 * spacing lines match in that order. Reading turns each mismatch into nullopt, so a caller needs a
 * single fallback. Writing and reading spell the line prefixes separately, so they must change
 * together.
 */
#include "correction/PaceFile.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/MachineIdentity.h"
#include "base/ModuleDir.h"

namespace {

constexpr const char* kHeader = "lumochron pace 1";
// A pace file is a few lines; a larger one is not one.
constexpr std::size_t kLargest = 4096;

}  // namespace

PaceFile::PaceFile(std::string path, std::string machine)
    : m_path(std::move(path)), m_machine(std::move(machine)) {}

std::optional<PaceFile> PaceFile::OfThisUser() {
    const std::optional<std::string> directory = UserStateDir();
    if (!directory) {
        return std::nullopt;
    }
    return PaceFile(PathIn(*directory, "pace"), MachineIdentity());
}

std::optional<SendSlots::Duration> PaceFile::Read() const {
    std::string text;
    // A file written without a machine identity would match any other machine lacking one, so an
    // empty identity reads nothing.
    if (m_machine.empty() || !ReadFile(m_path, text, kLargest) || text.empty()) {
        return std::nullopt;
    }
    std::istringstream lines(text);
    std::string header, machine, spacing;
    if (!std::getline(lines, header) || header != kHeader || !std::getline(lines, machine) ||
        machine != "machine " + m_machine || !std::getline(lines, spacing) ||
        spacing.rfind("spacing_ns ", 0) != 0) {
        return std::nullopt;
    }
    const char* digits = spacing.c_str() + std::strlen("spacing_ns ");
    char* end = nullptr;
    const long long nanoseconds = std::strtoll(digits, &end, 10);
    // The whole rest of the line must be a number from 1 to 999999999: "8125" passes, "8125x"
    // stops at the x, and "0" is refused. An overflowing number is clamped by strtoll and fails
    // the upper bound.
    if (end == digits || *end != '\0' || nanoseconds <= 0 || nanoseconds >= 1000000000LL) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<SendSlots::Duration>(std::chrono::nanoseconds(nanoseconds));
}

FileOutcome PaceFile::Write(SendSlots::Duration spacing) const {
    const long long nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(spacing).count();
    const std::string text = std::string(kHeader) + "\nmachine " + m_machine + "\nspacing_ns " +
                             std::to_string(nanoseconds) + "\n";
    return ReplaceFile(
        m_path, [&text] { return std::optional<std::string>(text); }, 0644);
}
