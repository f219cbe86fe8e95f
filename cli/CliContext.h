#pragma once

#include <iosfwd>
#include <string>

// Exit codes of lumochron-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoCard = 3;
constexpr int kExitNoConnection = 4;
constexpr int kExitCardsFailed = 5;
constexpr int kExitNoDevice = 6;      // no such serial device
constexpr int kExitDeviceInUse = 7;   // another program has the serial device open
constexpr int kExitNoPermission = 8;  // the serial device may not be opened

class CardStore;
struct LoadFailure;

// What every verb works with: the settings file, the two output streams and the exit
// code the verb sets when it has run.
struct CliContext {
    std::string settingsPath;
    std::ostream& out;
    std::ostream& err;
    int exitCode = kExitOk;
};

// How the card list of the settings file loaded.
enum class CardsLoad {
    Whole,
    BadCard,     // a bad card address: the list is empty, the file is kept before a write
    Unreadable,  // the file cannot be read: nothing may be written from the list
};

// Loads the card list of the settings file; when it fails, prints the load failure
// message to standard error and goes on with an empty list.
CardsLoad LoadCards(CliContext& context, CardStore& store);
// The same; false when the load failed.
bool LoadCardStore(CliContext& context, CardStore& store);

// Why the card list did not load, in the command line's words: the system's reason,
// or the address that is not valid.
std::string CardListReason(const LoadFailure& failure);

// A usage error: prints "lumochron-cli: MESSAGE" and returns kExitUsage.
int UsageError(CliContext& context, const std::string& message);
