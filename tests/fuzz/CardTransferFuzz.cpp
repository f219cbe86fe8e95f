// Reading a card file of any text against a small card list: every card taken passes
// the card entry check, is of a known family, and has an address neither listed nor
// taken twice; the notes name lines of the file; and the cards taken, exported in
// either form, read back as the same cards.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cardlist/CardEntry.h"
#include "cardlist/CardStore.h"
#include "cardlist/CardTransfer.h"
#include "link/CardModel.h"
#include "link/IpAddress.h"
#include "tests/fuzz/Require.h"

namespace {

// A card list that is nowhere: its file would lie in a folder that does not exist.
std::string NoFilePath() {
    return "/nonexistent/lumochron-fuzz/Set.ini";
}

ScreenInfo NetworkCard(const char* ip, std::int32_t family) {
    ScreenInfo card;
    card.CardType = family;
    card.CommunicationMode = 1;
    card.NetPort = 5005;
    card.SetIp(ip);
    return card;
}

const CardStore& ListedCards() {
    // The list is written once to a file of a folder of its own, as a card store keeps
    // only what its file holds; the folder goes when the fuzzer ends.
    static std::string folder = "/tmp/lumochron-fuzz-XXXXXX";
    static const CardStore* store = [] {
        Require(mkdtemp(folder.data()) != nullptr, "a folder for the card list");
        std::atexit([] { std::filesystem::remove_all(folder); });
        auto* listed = new CardStore(folder + "/Set.ini");
        Require(static_cast<bool>(listed->AppendCards(
                    {NetworkCard("10.0.0.1", 21), NetworkCard("192.168.1.100", 33)})),
                "the card list is written");
        return listed;
    }();
    return *store;
}

bool SameCard(const ScreenInfo& a, const ScreenInfo& b) {
    return a.Ip() == b.Ip() && a.CardType == b.CardType && a.NetPort == b.NetPort &&
           a.CommunicationMode == b.CommunicationMode;
}

void RequireNotesOnLines(const std::vector<ImportNote>& notes, std::size_t lines) {
    for (const ImportNote& note : notes) {
        Require(note.line >= 1 && note.line <= lines, "a note names a line of the file");
        Require(!note.message.empty(), "a note says why");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CardStore& listed = ListedCards();
    const CardImport read = ReadCardFile(text, listed);
    if (read.error) {
        Require(read.cards.empty() && read.refused.empty() && read.duplicates.empty(),
                "an unreadable file takes nothing");
        return 0;
    }
    const std::size_t lines =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    RequireNotesOnLines(read.refused, lines);
    RequireNotesOnLines(read.duplicates, lines);

    // Addresses compare as addresses: 10.0.0.01 is the card 10.0.0.1 is.
    std::set<std::array<std::uint8_t, 4>> addresses;
    for (std::size_t i = 0; i < listed.Count(); ++i) {
        if (const auto bytes = IpAddressBytes(listed.At(i).Ip())) {
            addresses.insert(*bytes);
        }
    }
    for (const ScreenInfo& card : read.cards) {
        Require(CheckCardEntry(card.Ip(), std::to_string(card.NetPort)).Accepted(),
                "a card taken passes the entry check");
        Require(!ModelName(card.CardType).empty(), "a card taken is of a known family");
        Require(card.CommunicationMode == 1, "a card taken is a network card");
        Require(addresses.insert(*IpAddressBytes(card.Ip())).second,
                "a card taken has an address of its own");
    }

    const CardStore none(NoFilePath());
    for (const CardFileFormat format : {CardFileFormat::Csv, CardFileFormat::Json}) {
        const CardImport again = ReadCardFile(ExportCards(read.cards, format), none);
        Require(!again.error && again.refused.empty() && again.duplicates.empty(),
                "an export reads back whole");
        Require(again.cards.size() == read.cards.size(), "an export reads back every card");
        for (std::size_t i = 0; i < again.cards.size(); ++i) {
            Require(SameCard(again.cards[i], read.cards[i]), "an export reads back the same cards");
        }
    }
    return 0;
}
