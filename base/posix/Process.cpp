#include "base/Process.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

long CurrentProcessId() {
    return getpid();
}

std::optional<std::uint64_t> ProcessStartTicks(long pid) {
    std::string stat;
    if (pid > 0) {
        std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    }
    // pid (name) state ppid ...: the start time is the 22nd field, the 20th after the
    // name, which may itself hold blanks and parentheses.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int i = 0; i < 19 && fields >> field; ++i) {
    }
    std::uint64_t ticks = 0;
    if (!(fields >> ticks)) {
        return std::nullopt;
    }
    return ticks;
}
