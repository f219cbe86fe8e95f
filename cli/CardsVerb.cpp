#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "base/AsciiLower.h"
#include "base/FileIo.h"
#include "cardlist/CardEntry.h"
#include "cardlist/CardName.h"
#include "cardlist/CardSelector.h"
#include "cardlist/CardStore.h"
#include "cardlist/CardTransfer.h"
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

int WriteFailed(CliContext& context, const FileOutcome& outcome) {
    context.err << "lumochron-cli: " << outcome.Message() << "\n";
    return kExitFailure;
}

// Stores an accepted entry, and the name when one was given, into the record as the
// communication settings do; else reports why it was refused.
int TakeEntry(CliContext& context, const CardEntry& entry, int family,
              const std::optional<std::string>& typedName, ScreenInfo& record) {
    if (!entry.Accepted()) {
        context.err << entry.Refusal() << "\n";
        return kExitFailure;
    }
    if (typedName) {
        const CardName name = CheckCardName(*typedName);
        if (!name.Accepted()) {
            context.err << "lumochron-cli: --name: " << *name.refusal << "\n";
            return kExitFailure;
        }
        record.Name = name.text;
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
    // The column of names where a card has one.
    bool named = false;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const ScreenInfo& record = store.At(i);
        rows.push_back({std::to_string(i), ModelName(record.CardType), record.Ip(),
                        std::to_string(record.NetPort), ShownCardName(record.Name)});
        named = named || !record.Name.empty();
    }
    if (named) {
        rows.front().push_back(LoadResString(kTitleName));
    } else {
        for (auto& row : rows) {
            row.resize(4);
        }
    }
    PrintTable(context.out, rows);
    return kExitOk;
}

// A file that failed to load turns success into exit 1: the message has been
// printed, and the cards the file holds beyond it were not in the list.
int AddCard(CliContext& context, const CardOptions& options) {
    const bool creating = NamedSettingsMissing(context);
    CardStore store(context.settingsPath);
    const CardsLoad load = LoadCards(context, store, SettingsUse::Create);
    if (load == CardsLoad::Unreadable) {
        return kExitFailure;
    }
    ScreenInfo record;
    const CardEntry entry =
        CheckNewCardEntry(store, options.ip, options.port.value_or(std::to_string(kDefaultPort)));
    const int result =
        TakeEntry(context, entry, options.family.value_or(kDefaultFamily), options.name, record);
    if (result != kExitOk) {
        return result;
    }
    if (const FileOutcome written = store.AppendCard(record); !written) {
        return WriteFailed(context, written);
    }
    context.out << FormatText(kFmtAddedFound, record.Ip(), ModelName(record.CardType)) << "\n";
    NoteSettingsCreated(context, creating);
    return load == CardsLoad::Whole ? kExitOk : kExitFailure;
}

// The store and the index of the card the options name; nothing after the message
// when there is none (exit 1) or the words name no card (exit 2).
std::optional<std::size_t> LoadWithCard(CliContext& context, CardStore& store,
                                        const CardOptions& options, bool byModel, int& exitCode) {
    std::string refusal;
    std::optional<CardSelector> selector = ReadCardSelector(options.card, refusal);
    if (!selector) {
        exitCode = UsageError(context, refusal);
        return std::nullopt;
    }
    if (byModel) {
        selector->family = options.family;
    }
    exitCode = kExitFailure;
    if (LoadCards(context, store) == CardsLoad::Unreadable) {
        return std::nullopt;
    }
    const CardChoice choice = ChooseCard(store, *selector);
    if (!choice.index) {
        context.err << "lumochron-cli: " << choice.refusal << "\n";
    }
    return choice.index;
}

int RemoveCard(CliContext& context, const CardOptions& options) {
    CardStore store(context.settingsPath);
    int exitCode = kExitFailure;
    const std::optional<std::size_t> index = LoadWithCard(context, store, options, true, exitCode);
    if (!index) {
        return exitCode;
    }
    const FileOutcome written = store.RemoveCard(*index);
    return written ? kExitOk : WriteFailed(context, written);
}

int ModifyCard(CliContext& context, const CardOptions& options) {
    CardStore store(context.settingsPath);
    int exitCode = kExitFailure;
    const std::optional<std::size_t> index = LoadWithCard(context, store, options, false, exitCode);
    if (!index) {
        return exitCode;
    }
    ScreenInfo& record = store.At(*index);
    // A record of no known family shows the first model, which is what it gets.
    const int family = options.family.value_or(
        ModelFamily(std::to_string(record.CardType)).value_or(kDefaultFamily));
    const CardEntry entry = CheckCardEntry(options.newIp.value_or(record.Ip()),
                                           options.port.value_or(std::to_string(record.NetPort)));
    const int result = TakeEntry(context, entry, family, options.name, record);
    if (result != kExitOk) {
        return result;
    }
    const FileOutcome written = store.SaveCard(*index);
    return written ? kExitOk : WriteFailed(context, written);
}

// --json or --csv when given, else by the file's name, else CSV.
CardFileFormat ExportFormat(const CardOptions& options) {
    if (options.json) {
        return CardFileFormat::Json;
    }
    const std::string name = AsciiLower(options.file);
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
    const FileOutcome written =
        ReplaceFile(options.file, [&text] { return std::optional<std::string>(text); });
    return written ? kExitOk : WriteFailed(context, written);
}

// The text to import, at most kCardFileLimit bytes.
FileOutcome ReadInput(const std::string& file, const std::string& name, std::string& text) {
    if (file == "-") {
        return ReadDescriptor(STDIN_FILENO, name, text, kCardFileLimit);
    }
    // ReadFile takes a missing file for an empty one; a file to import must be there.
    if (!PathExists(file)) {
        return FileOutcome::SystemError(name, ENOENT);
    }
    return ReadFile(file, text, kCardFileLimit);
}

// Every card of the file is checked before any is added; all that are added go in one
// replacement of the settings file. A refused card keeps the file as it is, unless
// --skip-bad takes the others.
int ImportCardFile(CliContext& context, const CardOptions& options) {
    const std::string name = options.file == "-" ? LoadResString(kMsgStandardInput) : options.file;
    // The input may take long to come; the list is read once it is there.
    std::string text;
    if (const FileOutcome input = ReadInput(options.file, name, text); !input) {
        context.err << "lumochron-cli: " << FormatText(kFmtCannotRead, input.Message()) << "\n";
        return kExitFailure;
    }
    const bool creating = NamedSettingsMissing(context);
    CardStore store(context.settingsPath);
    const CardsLoad load = LoadCards(context, store, SettingsUse::Create);
    if (load == CardsLoad::Unreadable) {
        return kExitFailure;
    }
    const CardImport read = ReadCardFile(text, store);
    if (read.error) {
        context.err << "lumochron-cli: " << name << ": " << *read.error << "\n"
                    << LoadResString(kMsgNothingImported) << "\n";
        return kExitFailure;
    }
    std::vector<ImportNote> notes = read.refused;
    notes.insert(notes.end(), read.duplicates.begin(), read.duplicates.end());
    std::stable_sort(notes.begin(), notes.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
    for (const ImportNote& note : notes) {
        context.err << FormatText(kFmtLineProblem, name, static_cast<int>(note.line), note.message)
                    << "\n";
    }
    if (!read.refused.empty() && !options.skipBad) {
        context.err << FormatText(kFmtImportRefused, static_cast<int>(read.refused.size())) << "\n";
        return kExitFailure;
    }
    if (const FileOutcome written = store.AppendCards(read.cards); !written) {
        return WriteFailed(context, written);
    }
    NoteSettingsCreated(context, creating);
    const int added = static_cast<int>(read.cards.size());
    const int duplicates = static_cast<int>(read.duplicates.size());
    context.out << (read.refused.empty() ? FormatText(kFmtImported, added, duplicates)
                                         : FormatText(kFmtImportedRefused, added, duplicates,
                                                      static_cast<int>(read.refused.size())))
                << "\n";
    return load == CardsLoad::Whole ? kExitOk : kExitFailure;
}

}  // namespace

bool NamedSettingsMissing(const CliContext& context) {
    return context.settingsNamed && !PathExists(context.settingsPath);
}

bool SettingsFileThere(CliContext& context) {
    if (!NamedSettingsMissing(context)) {
        return true;
    }
    context.err << "lumochron-cli: " << FormatText(kFmtNoSettingsFile, context.settingsPath)
                << "\n";
    return false;
}

void NoteSettingsCreated(CliContext& context, bool wasMissing) {
    if (wasMissing && !NamedSettingsMissing(context)) {
        context.err << FormatText(kFmtSettingsCreated, context.settingsPath) << "\n";
    }
}

CardsLoad LoadCards(CliContext& context, CardStore& store, SettingsUse use) {
    if (use == SettingsUse::Read && !SettingsFileThere(context)) {
        return CardsLoad::Unreadable;
    }
    const std::optional<LoadFailure> failure = store.LoadCardList();
    if (!failure) {
        return CardsLoad::Whole;
    }
    if (failure->unreadable) {
        context.err << "lumochron-cli: " << LoadFailureMessage(store, *failure) << "\n";
        return CardsLoad::Unreadable;
    }
    // The command line's own words for the address; the window has its message box's.
    context.err << CardListReason(*failure) << "\n" << KeptCopyText(store) << "\n";
    return CardsLoad::BadCard;
}

std::string CardListReason(const LoadFailure& failure) {
    return failure.unreadable ? *failure.unreadable
                              : FormatText(kFmtBadCardAddress, failure.badAddress);
}

bool LoadCardStore(CliContext& context, CardStore& store) {
    return LoadCards(context, store) == CardsLoad::Whole;
}

int RunCards(CliContext& context, CardsAction action, const CardOptions& options) {
    switch (action) {
        case CardsAction::List: {
            CardStore store(context.settingsPath);
            const CardsLoad load = LoadCards(context, store);
            if (load == CardsLoad::Unreadable) {
                return kExitFailure;
            }
            const int result = ListCards(context, store);
            return load == CardsLoad::Whole ? result : kExitFailure;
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
