#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CliContext;

// The verbs of lumochron-cli once their command line is parsed: each takes its options
// as a plain struct and gives the exit code. The parser (CommandLine.cpp) fills them.

// find
struct FindOptions {
    bool json = false;
    bool add = false;
    std::vector<std::string> ranges;  // --range, beside those of Set.ini
    bool noBroadcast = false;
    int rate = 0;  // queries a second; 0 the default
    // find --serial DEVICE: the card addresses of the bus, instead of the network
    std::string serialDevice;
    std::string serialAddresses = "1-16";
};
int RunFind(CliContext& context, const FindOptions& options);
// find --serial: each card address of an RS-485 bus at both rates, one line per card
// that answers.
int RunSerialFind(CliContext& context, const FindOptions& options);

// handshake IP
int RunHandshake(CliContext& context, const std::string& ip);

// handshake --serial
struct SerialHandshakeOptions {
    std::string device;
    std::uint16_t address = 1;
    int baud = 57600;
    bool fallback = false;
};
// Checks the link to the card at that card address, with one more try at the other
// rate when fallback is set.
int RunSerialHandshake(CliContext& context, const SerialHandshakeOptions& options);

// set-net
struct SetNetOptions {
    std::string ip;
    std::int32_t typeCode = 0;
    std::optional<std::string> newIp;
    std::optional<std::string> mask;
    std::optional<std::string> gateway;
};
int RunSetNet(CliContext& context, const SetNetOptions& options);

// correct broadcast, correct ip, run
struct CorrectOptions {
    bool noAlign = false;
    bool requireSync = false;
    bool verbose = false;
    bool json = false;        // correct ip: one JSON object with each card's result
    std::string metricsFile;  // run's Prometheus text file; empty for none
    // run's searches for cards, in seconds (0 off); none: Set.ini's
    std::optional<int> inventorySeconds;
    std::string serviceName;  // run: the service the service manager started; empty for none
};
int RunCorrectBroadcast(CliContext& context, const CorrectOptions& options);
int RunCorrectIp(CliContext& context, const CorrectOptions& options);
int RunService(CliContext& context, const CorrectOptions& options);

// service install|remove|reload: run as a service of the system's service manager.
struct ServiceOptions {
    std::string name = "Lumochron";
    CorrectOptions run;  // install: the options the service's run is given
};
int RunServiceInstall(CliContext& context, const ServiceOptions& options);
int RunServiceRemove(CliContext& context, const ServiceOptions& options);
int RunServiceReload(CliContext& context, const ServiceOptions& options);

// correct serial: sets the clock of each card on the line in turn, one line per result.
struct SerialCorrectOptions {
    std::string device;
    std::vector<std::uint16_t> addresses;
    int baud = 57600;
};
int RunSerialCorrect(CliContext& context, const SerialCorrectOptions& options);

// cards list|add|remove|modify|export|import
enum class CardsAction { List, Add, Remove, Modify, Export, Import };
struct CardOptions {
    std::string ip;                    // add's address
    std::optional<std::string> newIp;  // modify's
    // remove's and modify's card: INDEX, A or A:PORT, or INDEX A[:PORT] (CardSelector)
    std::vector<std::string> card;
    std::optional<std::string> port;
    std::optional<int> family;        // the new model; for remove, the model of the card to remove
    std::optional<std::string> name;  // add's and modify's; empty takes a name away
    std::string file;                 // import's and export's; "-" standard input or output
    bool json = false;
    bool csv = false;
    bool skipBad = false;
};
int RunCards(CliContext& context, CardsAction action, const CardOptions& options);

// status
// Whose run status reads: this user's when one runs, else the system service's; or
// the one chosen.
enum class StatusScope { Any, System, User };
struct StatusOptions {
    bool json = false;
    StatusScope scope = StatusScope::Any;
};
int RunStatus(CliContext& context, const StatusOptions& options);
