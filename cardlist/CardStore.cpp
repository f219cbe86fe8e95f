#include "cardlist/CardStore.h"

#include <sys/stat.h>

#include <algorithm>

#include "cardlist/FileIo.h"
#include "cardlist/IniFile.h"
#include "link/IpAddress.h"

namespace {

constexpr const char* kInit = "INIT";
constexpr std::size_t kIpBufferSize = 16;

std::string CardSection(std::size_t number) {
    return "Screen" + std::to_string(number);
}

// Writes a record into its card section, in the order CardType, CommunicationMode,
// NetPort, IpAddress.
bool WriteCard(IniFile& file, std::size_t index, const ScreenInfo& record) {
    std::string section = CardSection(index + 1);
    return file.WriteInt(section, "CardType", record.CardType) &&
           file.WriteInt(section, "CommunicationMode", record.CommunicationMode) &&
           file.WriteInt(section, "NetPort", record.NetPort) &&
           file.WriteString(section, "IpAddress", record.Ip());
}

}  // namespace

CardStore::CardStore(std::string settingsPath) : m_path(std::move(settingsPath)) {}

std::optional<std::string> CardStore::LoadCardList() {
    m_records.clear();
    // A file that cannot be read loads as a missing one: every key at its default.
    IniFile file = IniFile::Read(m_path).value_or(IniFile());
    std::int32_t count = file.GetInt(kInit, "nCount", 0);
    for (std::int32_t number = 1; number <= count; ++number) {
        std::string section = CardSection(static_cast<std::size_t>(number));
        ScreenInfo record;
        record.SetIp(file.GetString(section, "IpAddress", "", kIpBufferSize));
        if (!IsValidIpAddress(record.Ip())) {
            m_records.clear();
            m_keepBeforeWriting = true;
            return record.Ip();
        }
        record.CardType = file.GetInt(section, "CardType", 1);
        record.NetPort = file.GetInt(section, "NetPort", 5005);
        record.CommunicationMode = file.GetInt(section, "CommunicationMode", 1);
        m_records.push_back({m_nextId++, record});
    }
    return std::nullopt;
}

bool CardStore::AppendCard(const ScreenInfo& record) {
    return AppendCards({record});
}

bool CardStore::AppendCards(const std::vector<ScreenInfo>& records) {
    if (records.empty()) {
        return true;
    }
    const std::size_t first = m_records.size();
    for (const ScreenInfo& record : records) {
        m_records.push_back({m_nextId++, record});
    }
    const std::size_t count = m_records.size();
    return Update([&](IniFile& file) {
        if (!file.WriteInt(kInit, "nCount", static_cast<std::int32_t>(count))) {
            return false;
        }
        for (std::size_t i = first; i < count; ++i) {
            if (!WriteCard(file, i, m_records[i].info)) {
                return false;
            }
        }
        return true;
    });
}

bool CardStore::RemoveCard(std::size_t index) {
    if (index >= m_records.size()) {
        return false;
    }
    m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(index));
    // The section of the former last card stays in the file, beyond nCount.
    return Update([&](IniFile& file) {
        if (!file.WriteInt(kInit, "nCount", static_cast<std::int32_t>(m_records.size()))) {
            return false;
        }
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            if (!WriteCard(file, i, m_records[i].info)) {
                return false;
            }
        }
        return true;
    });
}

bool CardStore::SaveCard(std::size_t index) {
    if (index >= m_records.size()) {
        return false;
    }
    return Update([&](IniFile& file) { return WriteCard(file, index, m_records[index].info); });
}

bool CardStore::Update(const std::function<bool(IniFile&)>& edit) {
    if (m_keepBeforeWriting) {
        // The cards the list could not load are still in the file; the first write
        // would put nCount and Screen1 over them.
        struct stat kept {};
        const bool keptAlready = lstat(BackupPath().c_str(), &kept) == 0;
        if (!keptAlready && !ReplaceFile(BackupPath(), [this] { return ReadFileText(m_path); })) {
            return false;
        }
        m_keepBeforeWriting = false;
    }
    return UpdateIniFile(m_path, edit);
}

std::optional<std::size_t> CardStore::IndexOf(CardId id) const {
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [id](const Record& record) { return record.id == id; });
    if (it == m_records.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - m_records.begin());
}
