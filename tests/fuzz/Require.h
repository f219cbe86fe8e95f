#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep: when it fails the fuzzer stops and keeps the
// input that broke it.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}
