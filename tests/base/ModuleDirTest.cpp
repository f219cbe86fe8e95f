#include "base/ModuleDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/cardlist/TempDir.h"

namespace {

// Which Set.ini a program in each directory uses. The installed directories are
// writable for root, who runs this test: they still never hold the settings.
TEST(SettingsPathTest, BesideTheProgramOnlyOutsideAnInstallation) {
    TempDir build;
    TempDir unpacked;
    WriteBytes(unpacked.File("Set.ini"), "[INIT]\n");
    chmod(unpacked.Path().c_str(), 0555);
    const std::string config = "/home/someone/.config";
    const std::string own = config + "/lumochron/Set.ini";
    struct Case {
        std::string programDir;
        std::string settings;
    };
    const Case cases[] = {
        {"/usr/bin", own},
        {"/usr/local/bin", own},
        {"/usr/lib/lumochron", own},
        {"/usr", own},
        {"/bin", own},
        {"/sbin", own},
        {"", own},
        {"/no/such/folder", own},
        {build.Path().string(), build.File("Set.ini")},
        {unpacked.Path().string(), unpacked.File("Set.ini")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsPathFor(c.programDir, config), c.settings) << c.programDir;
    }
    EXPECT_FALSE(IsInstalledProgramDir("/usrlocal/bin"));
    chmod(unpacked.Path().c_str(), 0755);
}

}  // namespace
