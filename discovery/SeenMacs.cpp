#include "discovery/SeenMacs.h"

#include <sstream>

#include "base/ModuleDir.h"
#include "cardlist/CardEntry.h"
#include "cardlist/CardStore.h"
#include "link/IpAddress.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

constexpr const char* kHeader = "lumochron macs 1";
// Some 30 bytes a card: room for the largest card list a search finds.
constexpr std::size_t kLargest = std::size_t{4} << 20;

}  // namespace

SeenMacs::SeenMacs(std::string path) : m_path(std::move(path)) {}

std::optional<SeenMacs> SeenMacs::OfThisUser() {
    const std::optional<std::string> directory = UserStateDir();
    if (!directory) {
        return std::nullopt;
    }
    return SeenMacs(PathIn(*directory, "macs"));
}

std::map<std::string, std::string> SeenMacs::Read() const {
    std::string text;
    if (!ReadFile(m_path, text, kLargest) || text.empty()) {
        return {};
    }
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) {
        return {};
    }
    std::map<std::string, std::string> macs;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        const std::string ip = line.substr(0, blank);
        const std::string mac = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (!IsValidIpAddress(ip) || mac.size() != 17) {
            return {};
        }
        macs[ip] = mac;
    }
    return macs;
}

FileOutcome SeenMacs::Write(const std::map<std::string, std::string>& macs) const {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [ip, mac] : macs) {
        text += ip + " " + mac + "\n";
    }
    return ReplaceFile(
        m_path, [&text] { return std::optional<std::string>(text); }, 0644);
}

void MarkFoundCards(std::vector<FoundCard>& cards, const CardStore& store) {
    const std::optional<SeenMacs> file = SeenMacs::OfThisUser();
    std::map<std::string, std::string> seen =
        file ? file->Read() : std::map<std::string, std::string>{};
    const std::map<std::string, std::string> before = seen;
    MarkClashesAndReplacements(cards, store, seen);
    if (file && seen != before) {
        file->Write(seen);
    }
}

std::string FoundCardNote(const FoundCard& card) {
    if (card.clash) {
        return LoadResString(kMsgClash);
    }
    return card.replacedMac.empty() ? std::string() : FormatText(kFmtReplaced, card.replacedMac);
}

void MarkClashesAndReplacements(std::vector<FoundCard>& cards, const CardStore& store,
                                std::map<std::string, std::string>& seen) {
    std::map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto [at, fresh] = first.emplace(cards[i].IpText(), i);
        if (!fresh) {
            cards[i].clash = true;
            cards[at->second].clash = true;
        }
    }
    for (FoundCard& card : cards) {
        const std::string ip = card.IpText();
        if (card.mac.empty() || !ListedAddress(store, ip)) {
            continue;
        }
        const auto before = seen.find(ip);
        if (before != seen.end() && before->second != card.mac) {
            card.replacedMac = before->second;
        }
        // A clash's two hardware addresses would each replace the other.
        if (!card.clash) {
            seen[ip] = card.mac;
        }
    }
}
