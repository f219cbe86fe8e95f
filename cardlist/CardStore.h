#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FileIo.h"
#include "cardlist/ScreenInfo.h"

class IniFile;

// Every record of the store carries an identity that stays with it while it is in
// the store and is never given to another record. Workers and status lists refer to
// a card by its identity and keep their own copy of its address, so editing,
// removing or adding records while a pass runs never leaves them pointing at a
// moved or deleted record.
using CardId = std::uint64_t;

// Why the card list did not load.
struct LoadFailure {
    // The file exists but cannot be read, or holds text in a form that is not read
    // (UTF-16): why, naming the file. Nothing is written to such a file.
    std::optional<std::string> unreadable;
    // Otherwise the address text, as read, of the card section that failed the check.
    std::string badAddress;

    // The system's reason, or string 574 with the address.
    std::string Reason() const;
};

// The card list of Set.ini.
//
// Other programs may change the file at any time (the desktop program, the command
// line, an import, the service). Every write therefore starts from the file as it is
// at that moment, under the file's lock: it reads the cards the file lists, applies
// its change to them and writes; a change that can no longer be applied (the card
// to remove or save is no longer in the file) is refused.
// After every write, made or not, the records are the cards the file lists, so a
// caller that shows them shows the list as it now is. A record keeps its identity
// while the file lists a card of the same content.
class CardStore {
public:
    explicit CardStore(std::string settingsPath);

    // Fills the records from the file. On a card section whose address fails the
    // check, the store is emptied and the address text as read is returned, for the
    // load failure message (string 574); on a file that cannot be read, the store is
    // emptied and the reason returned.
    std::optional<LoadFailure> LoadCardList();

    // Each is one replacement of the file; it fails, saying why, when the change was
    // refused or the file could not be read or written. After a failed load the first
    // write keeps the file as it was in BackupPath() (with its permissions) before
    // changing it, unless a copy is already there: a later failure never replaces a
    // kept copy, and when the copy cannot be made nothing is written.
    FileOutcome AppendCard(const ScreenInfo& record);
    // Appends the records in order, as AppendCard does each, in one replacement of the
    // file: after the cards the file lists now.
    FileOutcome AppendCards(const std::vector<ScreenInfo>& records);
    // The card is found in the file by what the record held when last read from it
    // (address, port, family, mode), not by its place.
    FileOutcome RemoveCard(std::size_t index);
    // Writes the record as edited in place over the card it was.
    FileOutcome SaveCard(std::size_t index);

    std::size_t Count() const { return m_records.size(); }
    ScreenInfo& At(std::size_t index) { return m_records[index].info; }
    const ScreenInfo& At(std::size_t index) const { return m_records[index].info; }
    CardId IdAt(std::size_t index) const { return m_records[index].id; }
    // Index of the record with that identity, if it is still in the store; in
    // constant time.
    std::optional<std::size_t> IndexOf(CardId id) const;

    const std::string& Path() const { return m_path; }
    // Where a settings file that failed to load is kept: beside it, with ".bak".
    std::string BackupPath() const { return m_path + ".bak"; }

private:
    struct Record {
        CardId id;
        ScreenInfo info;   // as shown and edited
        ScreenInfo saved;  // the card as the file held it when last read
    };
    // Changes the cards the file lists and writes the change into the file; or says
    // why it can no longer be made.
    using Change =
        std::function<std::optional<std::string>(IniFile&, std::vector<ScreenInfo>& cards)>;

    // One replacement of the file as it is now, after keeping it when the load failed;
    // then the records are the cards the file lists.
    FileOutcome Update(const Change& change);
    // Takes the cards as the records, each keeping the identity of a record of the
    // same content.
    void TakeCards(const std::vector<ScreenInfo>& cards);
    void SetRecords(std::vector<Record> records);
    std::string NoLongerListed(const ScreenInfo& card) const;

    std::string m_path;
    bool m_keepBeforeWriting = false;
    // The load found a bad card: the file's cards count as none until it is rewritten.
    bool m_loadFoundBadCard = false;
    std::vector<Record> m_records;
    std::unordered_map<CardId, std::size_t> m_indexOf;  // of each record's identity
    CardId m_nextId = 1;
};
