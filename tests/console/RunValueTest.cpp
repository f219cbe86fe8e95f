/*
 * Checks, from a table of paths, that the folder part is dropped before the name is cut at its
 * first dot, so the dot in C:\v1.2\Sync.exe does not count.
 */
#include <gtest/gtest.h>

#include "console/RunValue.h"

namespace {

TEST(RunValueTest, NamedByTheFileNameUpToItsFirstDot) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Tools\\Sync.exe", "Sync"},
        {"C:\\Tools\\a.b.exe", "a"},
        {"C:\\Tools\\Sync", ""},  // no dot: the key's default value
        {"C:\\v1.2\\Sync.exe", "Sync"},
        {"C:\\同步\\校时.exe", "校时"},
        {"Sync.exe", "Sync"},
        {"C:\\Tools\\.exe", ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(RunValueName(each.path), each.name) << each.path;
    }
}

}  // namespace
