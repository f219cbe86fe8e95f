#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIo.h"
#include "discovery/FoundCard.h"

class CardStore;

// The hardware addresses the listed cards last answered with, kept across searches
// so that a card swapped for another at the same address shows. A small text file of
// the user's state, replaced as a whole:
//
//   lumochron macs 1
//   10.78.0.1 02-4C-0A-4E-00-01
//
// A damaged file counts as none; the next search writes it anew.
class SeenMacs {
public:
    explicit SeenMacs(std::string path);

    // The file of the user running the program: "macs" in the state directory
    // (UserStateDir); nothing without one.
    static std::optional<SeenMacs> OfThisUser();

    const std::string& Path() const { return m_path; }
    // Address text -> hardware address; empty for no file or a damaged one.
    std::map<std::string, std::string> Read() const;
    FileOutcome Write(const std::map<std::string, std::string>& macs) const;

private:
    std::string m_path;
};

// Marks the cards of one search: a clash where two answers came from one address
// (they were marked so by the search, or the search listed the address twice), and
// replaced where a listed card answered with another hardware address than the one
// last seen (kept in `seen`, which then holds what this search saw of the listed
// cards). Cards not on the list are not remembered.
void MarkClashesAndReplacements(std::vector<FoundCard>& cards, const CardStore& store,
                                std::map<std::string, std::string>& seen);

// The same against the user's file (SeenMacs::OfThisUser), which then keeps what the
// search saw; without one, only clashes are marked. A file that cannot be written
// leaves the marks as they are: the next search shows a replaced card again.
void MarkFoundCards(std::vector<FoundCard>& cards, const CardStore& store);

// What a found card's row says beside its cells: the clash, or the card it replaced,
// in the current language; empty for neither.
std::string FoundCardNote(const FoundCard& card);
