#pragma once

#include <optional>
#include <string>

#include "base/FileIo.h"
#include "correction/SendSlots.h"

// Where the IP pass keeps the spacing of its slots between processes, so that the
// first pass of a program (a one-shot `correct ip`, the first pass after a start) is
// spread as well as the later ones, rather than sending every card at the one
// boundary. A small text file of the user's state, written in one step:
//
//   lumochron pace 1
//   machine machine-id 0123456789abcdef0123456789abcdef
//   spacing_ns 8125
//
// It holds what was measured on one machine: a file from another machine (a copied
// home directory), or one that is damaged, is ignored.
class PaceFile {
public:
    explicit PaceFile(std::string path, std::string machine);

    // The file of the user running the program: in the service's state directory
    // ($STATE_DIRECTORY), else $XDG_STATE_HOME/lumochron, else
    // ~/.local/state/lumochron, named "pace"; nothing without any of them. For this
    // machine (MachineIdentity).
    static std::optional<PaceFile> OfThisUser();

    const std::string& Path() const { return m_path; }
    // The spacing kept, or nothing when there is no file, or it is damaged, from
    // another machine, or holds no positive spacing under a second.
    std::optional<SendSlots::Duration> Read() const;
    FileOutcome Write(SendSlots::Duration spacing) const;

private:
    std::string m_path;
    std::string m_machine;
};
