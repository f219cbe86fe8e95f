#pragma once

#include <cctype>
#include <string>

// A case's readable name as GoogleTest takes it in a test's name: every character
// that is not a letter or digit becomes '_'.
inline std::string CaseName(std::string name) {
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}
