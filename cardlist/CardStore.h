#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cardlist/ScreenInfo.h"

class IniFile;

// Every record of the store carries an identity that stays with it while it is in
// the store and is never given to another record. Workers and status lists refer to
// a card by its identity and keep their own copy of its address, so editing,
// removing or adding records while a pass runs never leaves them pointing at a
// moved or deleted record.
using CardId = std::uint64_t;

struct StatusEntry {
    CardId id = 0;
    std::string ipAddress;  // the address when the pass started; rows are coloured by it
};

// The card list of Set.ini with the three correction status lists.
class CardStore {
public:
    explicit CardStore(std::string settingsPath);

    // Fills the records from the file. On a card section whose address fails the
    // check, the store is emptied and the address text as read is returned, for the
    // load failure message (string 574).
    std::optional<std::string> LoadCardList();

    // Each is one replacement of the file; false when the file could not be written
    // (the records in memory keep the change either way). After a failed load the
    // first write keeps the file as it was in BackupPath() before changing it, unless
    // a copy is already there: a later failure never replaces a kept copy, and when
    // the copy cannot be made nothing is written.
    bool AppendCard(const ScreenInfo& record);
    // Appends the records in order, as AppendCard does each, in one replacement of the
    // file.
    bool AppendCards(const std::vector<ScreenInfo>& records);
    bool RemoveCard(std::size_t index);
    bool SaveCard(std::size_t index);

    std::size_t Count() const { return m_records.size(); }
    ScreenInfo& At(std::size_t index) { return m_records[index].info; }
    const ScreenInfo& At(std::size_t index) const { return m_records[index].info; }
    CardId IdAt(std::size_t index) const { return m_records[index].id; }
    // Index of the record with that identity, if it is still in the store.
    std::optional<std::size_t> IndexOf(CardId id) const;

    std::vector<StatusEntry>& Correcting() { return m_correcting; }
    std::vector<StatusEntry>& Succeeded() { return m_succeeded; }
    std::vector<StatusEntry>& Failed() { return m_failed; }
    const std::vector<StatusEntry>& Correcting() const { return m_correcting; }
    const std::vector<StatusEntry>& Succeeded() const { return m_succeeded; }
    const std::vector<StatusEntry>& Failed() const { return m_failed; }

    const std::string& Path() const { return m_path; }
    // Where a settings file that failed to load is kept: beside it, with ".bak".
    std::string BackupPath() const { return m_path + ".bak"; }

private:
    struct Record {
        CardId id;
        ScreenInfo info;
    };

    // One replacement of the file, after keeping it when the load failed.
    bool Update(const std::function<bool(IniFile&)>& edit);

    std::string m_path;
    bool m_keepBeforeWriting = false;
    std::vector<Record> m_records;
    CardId m_nextId = 1;
    std::vector<StatusEntry> m_correcting;
    std::vector<StatusEntry> m_succeeded;
    std::vector<StatusEntry> m_failed;
};
