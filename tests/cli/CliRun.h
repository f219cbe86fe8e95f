#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

// What one in-process run of lumochron-cli gave: its exit code and what it wrote.
struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// lumochron-cli WORDS..., in this process.
inline CliRun RunCli(const std::vector<std::string>& words) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = RunCommandLine(words, out, err);
    return {exitCode, out.str(), err.str()};
}
