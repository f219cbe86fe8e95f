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
constexpr int kExitNoDevice = 6;        // no such serial device
constexpr int kExitDeviceInUse = 7;     // another program has the serial device open
constexpr int kExitNoPermission = 8;    // the serial device may not be opened
constexpr int kExitAlreadyRunning = 9;  // run: another run of this user is running
constexpr int kExitClash = 10;          // find: two cards answer from one address

class CardStore;
struct LoadFailure;

// What every verb works with: the settings file, the two output streams and the exit
// code the verb sets when it has run.
struct CliContext {
    std::string settingsPath;
    std::ostream& out;
    std::ostream& err;
    int exitCode = kExitOk;
    // The settings file was named (--config, LUMOCHRON_CONFIG) rather than found at
    // its default place: then it must be there, unless the verb creates it.
    bool settingsNamed = false;
    // err is a terminal a person watches.
    bool errIsTerminal = false;
};

// How the card list of the settings file loaded.
enum class CardsLoad {
    Whole,
    BadCard,     // a bad card address: the list is empty, the file is kept before a write
    Unreadable,  // the file cannot be read, or a named one is missing: nothing may be
                 // written from the list
};

// Whether the verb reads the settings file as it stands or may create it.
enum class SettingsUse { Read, Create };

// True when the settings file was named and is not there.
bool NamedSettingsMissing(const CliContext& context);
// For a verb that reads the settings file: false, after a message naming it, when it
// was named and is not there.
bool SettingsFileThere(CliContext& context);
// For a verb that may create the settings file: says so when the named file was
// missing before it wrote (wasMissing, NamedSettingsMissing then) and is there now.
void NoteSettingsCreated(CliContext& context, bool wasMissing);

// Loads the card list of the settings file; when it fails, prints the load failure
// message to standard error and goes on with an empty list. A verb that reads the
// file finds a named one missing Unreadable; one that creates it, an empty list.
CardsLoad LoadCards(CliContext& context, CardStore& store, SettingsUse use = SettingsUse::Read);
// The same; false when the load failed.
bool LoadCardStore(CliContext& context, CardStore& store);

// Why the card list did not load, in the command line's words: the system's reason,
// or the address that is not valid.
std::string CardListReason(const LoadFailure& failure);

// A usage error: prints "lumochron-cli: MESSAGE" and returns kExitUsage.
int UsageError(CliContext& context, const std::string& message);
