/*
 * Cuts the file name, up to its first dot, out of a backslash path.
 */
#include "console/RunValue.h"

std::string RunValueName(const std::string& executablePath) {
    // Without a backslash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = executablePath.substr(executablePath.find_last_of('\\') + 1);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}
