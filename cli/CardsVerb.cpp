#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "cardlist/CardEntry.h"
#include "cardlist/CardStore.h"
#include "cardlist/CardTransfer.h"
#include "cardlist/FileIo.h"
#include "cli/CliContext.h"
#include "cli/TextTable.h"
#include "cli/Verbs.h"
#include "console/ConsoleText.h"
#include "link/CardModel.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

constexpr int kDefaultFamily = 21;
constexpr int kDefaultPort = 5005;

int Refuse(CliContext& context, int stringId) {
    context.err << LoadResString(stringId) << "\n";
    return kExitFailure;
}

int WriteFailed(CliContext& context) {
    context.err << "lumochron-cli: cannot write " << context.settingsPath << "\n";
    return kExitFailure;
}

// Stores an accepted entry into the record as the communication settings do; else
// reports why it was refused.
int TakeEntry(CliContext& context, const CardEntry& entry, int family, ScreenInfo& record) {
    if (entry.error == CardEntryError::PortTooLarge) {
        return UsageError(context, "--port takes a number up to 2147483647");
    }
    if (!entry.Accepted()) {
        return Refuse(context, CardEntryMessage(entry.error));
    }
    record.CardType = family;
    record.CommunicationMode = 1;
    record.SetIp(entry.ip);
    record.NetPort = entry.port;
    return kExitOk;
}

int ListCards(CliContext& context, const CardStore& store) {
    std::vector<std::vector<std::string>> rows = {
        {LoadResString(kTitleIndex), LoadResString(kTitleType), LoadResString(kTitleIpAddress),
         LoadResString(kTitlePort)}};
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const ScreenInfo& record = store.At(i);
        rows.push_back({std::to_string(i), ModelName(record.CardType), record.Ip(),
                        std::to_string(record.NetPort)});
    }
    PrintTable(context.out, rows);
    return kExitOk;
}

// A file that failed to load turns success into exit 1: the message has been
// printed, and the cards the file holds beyond it were not in the list.
int AddCard(CliContext& context, const CardOptions& options) {
    CardStore store(context.settingsPath);
    const bool loaded = LoadCardStore(context, store);
    ScreenInfo record;
    const CardEntry entry =
        CheckNewCardEntry(store, options.ip, options.port.value_or(std::to_string(kDefaultPort)));
    const int result = TakeEntry(context, entry, options.family.value_or(kDefaultFamily), record);
    if (result != kExitOk) {
        return result;
    }
    if (!store.AppendCard(record)) {
        return WriteFailed(context);
    }
    return loaded ? kExitOk : kExitFailure;
}

// The store with the card of that index; nothing after the message when there is none.
bool LoadWithCard(CliContext& context, CardStore& store, std::size_t index) {
    LoadCardStore(context, store);
    if (index >= store.Count()) {
        context.err << "lumochron-cli: no card with index " << index << " (the list has "
                    << store.Count() << ")\n";
        return false;
    }
    return true;
}

int RemoveCard(CliContext& context, const CardOptions& options) {
    CardStore store(context.settingsPath);
    if (!LoadWithCard(context, store, options.index)) {
        return kExitFailure;
    }
    return store.RemoveCard(options.index) ? kExitOk : WriteFailed(context);
}

int ModifyCard(CliContext& context, const CardOptions& options) {
    CardStore store(context.settingsPath);
    if (!LoadWithCard(context, store, options.index)) {
        return kExitFailure;
    }
    ScreenInfo& record = store.At(options.index);
    // A record of no known family shows the first model, which is what it gets.
    const int family = options.family.value_or(
        ModelFamily(std::to_string(record.CardType)).value_or(kDefaultFamily));
    const CardEntry entry = CheckCardEntry(options.newIp.value_or(record.Ip()),
                                           options.port.value_or(std::to_string(record.NetPort)));
    const int result = TakeEntry(context, entry, family, record);
    if (result != kExitOk) {
        return result;
    }
    return store.SaveCard(options.index) ? kExitOk : WriteFailed(context);
}

// --json or --csv when given, else by the file's name, else CSV.
CardFileFormat ExportFormat(const CardOptions& options) {
    if (options.json) {
        return CardFileFormat::Json;
    }
    std::string name = options.file;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !options.csv && name.ends_with(".json") ? CardFileFormat::Json : CardFileFormat::Csv;
}

// Nothing is exported from a file that failed to load: its list is not the file's.
int ExportCardFile(CliContext& context, const CardOptions& options) {
    CardStore store(context.settingsPath);
    if (!LoadCardStore(context, store)) {
        return kExitFailure;
    }
    const std::string text = ExportCards(store, ExportFormat(options));
    if (options.file.empty() || options.file == "-") {
        context.out << text << std::flush;
        return kExitOk;
    }
    if (!ReplaceFile(options.file, [&text] { return std::optional<std::string>(text); })) {
        context.err << "lumochron-cli: cannot write " << options.file << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

// The text to import; nothing when it cannot be read, with errno telling why.
std::optional<std::string> ReadInput(const std::string& file) {
    if (file == "-") {
        std::string text(std::istreambuf_iterator<char>(std::cin), {});
        errno = EIO;
        return std::cin.bad() ? std::nullopt : std::optional<std::string>(std::move(text));
    }
    // ReadFileText takes a missing file for an empty one; a file to import must be there.
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return ReadFileText(file);
}

// Every card of the file is checked before any is added; all that are added go in one
// replacement of the settings file. A refused card keeps the file as it is, unless
// --skip-bad takes the others.
int ImportCardFile(CliContext& context, const CardOptions& options) {
    const std::string name = options.file == "-" ? "standard input" : options.file;
    CardStore store(context.settingsPath);
    const bool loaded = LoadCardStore(context, store);
    const std::optional<std::string> text = ReadInput(options.file);
    if (!text) {
        context.err << "lumochron-cli: cannot read " << name << ": " << std::strerror(errno)
                    << "\n";
        return kExitFailure;
    }
    const CardImport read = ReadCardFile(*text, store);
    if (read.error) {
        context.err << "lumochron-cli: " << name << ": " << *read.error
                    << "\nNothing was imported.\n";
        return kExitFailure;
    }
    std::vector<ImportNote> notes = read.refused;
    notes.insert(notes.end(), read.duplicates.begin(), read.duplicates.end());
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
    for (const ImportNote& note : notes) {
        context.err << name << ": line " << note.line << ": " << note.message << "\n";
    }
    if (!read.refused.empty() && !options.skipBad) {
        context.err << "Nothing was imported: " << read.refused.size()
                    << " refused (--skip-bad imports the other cards).\n";
        return kExitFailure;
    }
    if (!store.AppendCards(read.cards)) {
        return WriteFailed(context);
    }
    context.out << "added " << read.cards.size() << ", skipped " << read.duplicates.size()
                << " duplicates";
    if (!read.refused.empty()) {
        context.out << " and " << read.refused.size() << " refused";
    }
    context.out << "\n";
    return loaded ? kExitOk : kExitFailure;
}

}  // namespace

bool LoadCardStore(CliContext& context, CardStore& store) {
    std::optional<std::string> badAddress = store.LoadCardList();
    if (!badAddress) {
        return true;
    }
    context.err << LoadFailureMessage(store, *badAddress) << "\n";
    return false;
}

int RunCards(CliContext& context, CardsAction action, const CardOptions& options) {
    switch (action) {
        case CardsAction::List: {
            CardStore store(context.settingsPath);
            const bool loaded = LoadCardStore(context, store);
            const int result = ListCards(context, store);
            return loaded ? result : kExitFailure;
        }
        case CardsAction::Add:
            return AddCard(context, options);
        case CardsAction::Remove:
            return RemoveCard(context, options);
        case CardsAction::Modify:
            return ModifyCard(context, options);
        case CardsAction::Export:
            return ExportCardFile(context, options);
        case CardsAction::Import:
            return ImportCardFile(context, options);
    }
    return kExitUsage;
}
