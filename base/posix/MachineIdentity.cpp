/*
 * Builds a labelled identity string from the trimmed machine id or, when that file yields nothing
 * or only blanks, from the host name.
 */
#include "base/MachineIdentity.h"

#include <unistd.h>

#include <climits>

#include "base/FileIo.h"

namespace {

// The text without the blanks and line ends around it.
std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string MachineIdentity() {
    if (const std::optional<std::string> id = ReadFileText("/etc/machine-id")) {
        if (const std::string trimmed = Trimmed(*id); !trimmed.empty()) {
            return "machine-id " + trimmed;
        }
    }
    // The array starts zeroed and gethostname gets one byte less, so a name cut to fit still ends
    // in a null.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
        return std::string("host ") + host;
    }
    return {};
}
