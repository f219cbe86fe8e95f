#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Exit codes of lumochron-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoCard = 3;
constexpr int kExitNoConnection = 4;
constexpr int kExitCardsFailed = 5;

// The arguments of one verb: positional words and --name value options.
class VerbArgs {
public:
    explicit VerbArgs(std::vector<std::string> words) : m_words(std::move(words)) {}

    // Removes --name and returns its value; nothing when absent. A --name without a
    // value records a usage error.
    std::optional<std::string> TakeOption(const std::string& name);
    // Removes a --name flag; true when it was there.
    bool TakeFlag(const std::string& name);
    // The positional words left, once every option has been taken. Any word left
    // that starts with "--" records a usage error.
    std::vector<std::string> Positionals();
    // The first usage error found, if any.
    const std::optional<std::string>& UsageError() const { return m_error; }

private:
    std::vector<std::string> m_words;
    std::optional<std::string> m_error;
};

class CardStore;

struct CliContext {
    std::string settingsPath;
    std::ostream& out;
    std::ostream& err;
};

// Loads the card list of the settings file; on a bad card address prints the load
// failure message to standard error and goes on with an empty list.
void LoadCardStore(CliContext& context, CardStore& store);

// A usage error: prints "lumochron-cli: MESSAGE" and returns kExitUsage.
int UsageError(CliContext& context, const std::string& message);

int RunFind(CliContext& context, VerbArgs args);
int RunHandshake(CliContext& context, VerbArgs args);
int RunSetNet(CliContext& context, VerbArgs args);
int RunCorrect(CliContext& context, VerbArgs args);
int RunCards(CliContext& context, VerbArgs args);
int RunService(CliContext& context, VerbArgs args);
