#include "cardlist/CardStore.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/IniFile.h"
#include "base/Utf8Text.h"
#include "cardlist/StartupSettings.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

constexpr std::size_t kIpBufferSize = 16;
// Room for a name of kMaxCardNameLength characters of four bytes each, and more: a
// longer name a person wrote into the file is read whole and shown as it is.
constexpr std::size_t kNameBufferSize = 1024;

// Sections are numbered from 1 while records are indexed from 0, so index 0 lives in Screen1.
std::string CardSection(std::size_t number) {
    return "Screen" + std::to_string(number);
}

// The value that reads back as the name: reading takes one pair of quotes around a
// value off, so a name that has them gets another pair.
std::string NameValue(const std::string& name) {
    const bool quoted = name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
                        name.back() == name.front();
    return quoted ? '"' + name + '"' : name;
}

// Writes a record into its card section, in the order CardType, CommunicationMode,
// NetPort, IpAddress, then its name: where it has none, an empty Name only over the
// name a section held before (the section may have been another card's).
bool WriteCard(IniFile& file, std::size_t index, const ScreenInfo& record) {
    std::string section = CardSection(index + 1);
    return file.WriteInt(section, "CardType", record.CardType) &&
           file.WriteInt(section, "CommunicationMode", record.CommunicationMode) &&
           file.WriteInt(section, "NetPort", record.NetPort) &&
           file.WriteString(section, "IpAddress", record.Ip()) &&
           ((record.Name.empty() && !file.HasKey(section, "Name")) ||
            file.WriteString(section, "Name", NameValue(record.Name)));
}

// Names are UTF-8; written into a file that holds other text (a Windows editor's
// ANSI), they would be two encodings in one file. Why a change that names cards cannot
// be made in this file; nothing when it can.
std::optional<std::string> NamesRefused(const IniFile& file, const std::vector<ScreenInfo>& cards,
                                        const std::string& path) {
    const bool named = std::any_of(cards.begin(), cards.end(),
                                   [](const ScreenInfo& card) { return !card.Name.empty(); });
    if (named && !IsUtf8(file.Text())) {
        return FormatText(kFmtNameNeedsUtf8File, path);
    }
    return std::nullopt;
}

bool WriteCount(IniFile& file, std::size_t count) {
    return file.WriteInt(kInitSection, "nCount", static_cast<std::int32_t>(count));
}

// The cards a file lists, or the address text of the first card section that fails
// the check.
struct ListedCards {
    // Empty whenever badAddress is set: one bad section discards the cards read before it too.
    std::vector<ScreenInfo> cards;
    std::optional<std::string> badAddress;
};

ListedCards CardsOf(const IniFile& file) {
    ListedCards listed;
    const std::int32_t count = file.GetInt(kInitSection, "nCount", 0);
    for (std::int32_t number = 1; number <= count; ++number) {
        const std::string section = CardSection(static_cast<std::size_t>(number));
        ScreenInfo record;
        record.SetIp(file.GetString(section, "IpAddress", "", kIpBufferSize));
        if (!IsValidIpAddress(record.Ip())) {
            listed.cards.clear();
            listed.badAddress = record.Ip();
            return listed;
        }
        record.CardType = file.GetInt(section, "CardType", 1);
        record.NetPort = file.GetInt(section, "NetPort", 5005);
        record.CommunicationMode = file.GetInt(section, "CommunicationMode", 1);
        record.Name = file.GetString(section, "Name", "", kNameBufferSize);
        listed.cards.push_back(record);
    }
    return listed;
}

// What the file keeps of a card: cards are the same when these are.
auto Content(const ScreenInfo& card) {
    // Fields of the record outside this tuple are not compared, so two records that differ only in
    // them count as the same card.
    return std::make_tuple(card.Ip(), card.NetPort, card.CardType, card.CommunicationMode);
}

// Where the card is in the list: at `hint` when it is there, else its first place.
std::optional<std::size_t> Find(const std::vector<ScreenInfo>& cards, const ScreenInfo& card,
                                std::size_t hint) {
    // The hint matters for duplicates: if the cards at 1 and 4 are the same and index 4 was meant,
    // a plain search would pick 1.
    if (hint < cards.size() && Content(cards[hint]) == Content(card)) {
        return hint;
    }
    const auto it = std::find_if(cards.begin(), cards.end(), [&](const ScreenInfo& listed) {
        return Content(listed) == Content(card);
    });
    if (it == cards.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - cards.begin());
}

}  // namespace

std::string LoadFailure::Reason() const {
    return unreadable ? *unreadable : FormatText(kFmtLoadFailed, badAddress);
}

CardStore::CardStore(std::string settingsPath) : m_path(std::move(settingsPath)) {}

std::optional<LoadFailure> CardStore::LoadCardList() {
    // Emptying the records first means a reload matches nothing in TakeCards, so every card gets a
    // new identity; m_nextId keeps counting, so old ones are not reused.
    SetRecords({});
    m_loadFoundBadCard = false;
    IniFile file;
    if (FileOutcome read = IniFile::Read(m_path, file); !read) {
        return LoadFailure{read.Message(), ""};
    }
    ListedCards listed = CardsOf(file);
    if (listed.badAddress) {
        m_keepBeforeWriting = true;
        m_loadFoundBadCard = true;
        return LoadFailure{std::nullopt, *listed.badAddress};
    }
    TakeCards(listed.cards);
    return std::nullopt;
}

FileOutcome CardStore::AppendCard(const ScreenInfo& record) {
    return AppendCards({record});
}

FileOutcome CardStore::AppendCards(const std::vector<ScreenInfo>& records) {
    if (records.empty()) {
        return {};
    }
    return Update([&](IniFile& file, std::vector<ScreenInfo>& cards) -> std::optional<std::string> {
        if (auto refused = NamesRefused(file, records, m_path)) {
            return refused;
        }
        const std::size_t first = cards.size();
        cards.insert(cards.end(), records.begin(), records.end());
        bool written = WriteCount(file, cards.size());
        for (std::size_t i = first; written && i < cards.size(); ++i) {
            written = WriteCard(file, i, cards[i]);
        }
        return written ? std::nullopt
                       : std::optional<std::string>(FormatText(kFmtValueNotWritten, m_path));
    });
}

FileOutcome CardStore::RemoveCard(std::size_t index) {
    if (index >= m_records.size()) {
        return FileOutcome::Failed("no card with index " + std::to_string(index));
    }
    // The saved copy is what the file can match; the info copy may hold edits that were never
    // written.
    const ScreenInfo gone = m_records[index].saved;
    // The section of the former last card stays in the file, beyond nCount.
    return Update([&](IniFile& file, std::vector<ScreenInfo>& cards) -> std::optional<std::string> {
        const std::optional<std::size_t> at = Find(cards, gone, index);
        if (!at) {
            return NoLongerListed(gone);
        }
        cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(*at));
        // Every later card moves down one section, so the sections are rewritten. Removing index 1
        // of 4 sets nCount to 3 and puts the former Screen3 into Screen2 and the former Screen4
        // into Screen3.
        bool written = WriteCount(file, cards.size());
        for (std::size_t i = 0; written && i < cards.size(); ++i) {
            written = WriteCard(file, i, cards[i]);
        }
        return written ? std::nullopt
                       : std::optional<std::string>(FormatText(kFmtValueNotWritten, m_path));
    });
}

FileOutcome CardStore::SaveCard(std::size_t index) {
    if (index >= m_records.size()) {
        return FileOutcome::Failed("no card with index " + std::to_string(index));
    }
    const ScreenInfo before = m_records[index].saved;
    const ScreenInfo edited = m_records[index].info;
    return Update([&](IniFile& file, std::vector<ScreenInfo>& cards) -> std::optional<std::string> {
        const std::optional<std::size_t> at = Find(cards, before, index);
        if (!at) {
            return NoLongerListed(before);
        }
        if (edited.Name != cards[*at].Name) {
            if (auto refused = NamesRefused(file, {edited}, m_path)) {
                return refused;
            }
        }
        cards[*at] = edited;
        // The record keeps its identity as the card it has become.
        m_records[index].saved = edited;
        if (!WriteCard(file, *at, edited)) {
            return FormatText(kFmtValueNotWritten, m_path);
        }
        return std::nullopt;
    });
}

FileOutcome CardStore::Update(const Change& change) {
    if (m_keepBeforeWriting) {
        // The cards the list could not load are still in the file; the first write
        // would put nCount and Screen1 over them.
        const bool keptAlready = PathExists(BackupPath());
        const mode_t mode = FileModeOr(m_path, 0666);
        if (!keptAlready) {
            std::string text;
            if (FileOutcome read = ReadFile(m_path, text); !read) {
                return read;
            }
            if (FileOutcome backup = ReplaceFile(
                    BackupPath(), [&text] { return std::optional<std::string>(text); }, mode);
                !backup) {
                return backup;
            }
        }
        m_keepBeforeWriting = false;
    }
    FileOutcome read;
    std::optional<std::string> refused;
    std::optional<std::vector<ScreenInfo>> before;
    std::vector<ScreenInfo> after;
    FileOutcome written = ReplaceFile(m_path, [&]() -> std::optional<std::string> {
        IniFile file;
        read = IniFile::Read(m_path, file);
        if (!read) {
            return std::nullopt;
        }
        ListedCards listed = CardsOf(file);
        if (listed.badAddress && !m_loadFoundBadCard) {
            refused = m_path + ": " + LoadFailure{std::nullopt, *listed.badAddress}.Reason();
            return std::nullopt;
        }
        before = listed.cards;
        after = std::move(listed.cards);
        refused = change(file, after);
        if (refused) {
            return std::nullopt;
        }
        return file.Text();
    });
    if (written) {
        m_loadFoundBadCard = false;
        TakeCards(after);
    } else if (before) {
        TakeCards(*before);
    }
    if (!read) {
        return read;
    }
    return refused ? FileOutcome::Failed(*refused) : written;
}

void CardStore::TakeCards(const std::vector<ScreenInfo>& cards) {
    // The identities of the records of each content, first record last.
    std::map<decltype(Content(ScreenInfo())), std::vector<const Record*>> previous;
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        previous[Content(it->saved)].push_back(&*it);
    }
    std::vector<Record> records;
    records.reserve(cards.size());
    for (const ScreenInfo& card : cards) {
        std::vector<const Record*>& same = previous[Content(card)];
        if (same.empty()) {
            records.push_back({m_nextId++, card, card});
            continue;
        }
        const Record& old = *same.back();
        same.pop_back();
        // What is held in memory only stays with the record.
        ScreenInfo shown = Content(old.info) == Content(card) ? old.info : card;
        shown.Name = card.Name;  // the file's, which another program may have changed
        records.push_back({old.id, shown, card});
    }
    SetRecords(std::move(records));
}

// Replaces the records and rebuilds the identity index together; changing the order or number of
// records elsewhere would leave IndexOf returning wrong positions.
void CardStore::SetRecords(std::vector<Record> records) {
    m_records = std::move(records);
    m_indexOf.clear();
    m_indexOf.reserve(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        m_indexOf.emplace(m_records[i].id, i);
    }
}

std::string CardStore::NoLongerListed(const ScreenInfo& card) const {
    return FormatText(kFmtCardNoLongerListed, card.Ip(), card.NetPort, m_path);
}

// An index holds only until the next load or write, which may shift or drop records, so look it up
// again from the identity afterwards.
std::optional<std::size_t> CardStore::IndexOf(CardId id) const {
    const auto it = m_indexOf.find(id);
    if (it == m_indexOf.end()) {
        return std::nullopt;
    }
    return it->second;
}
