#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/SimProcess.h"

// The main of the tests on the virtual LAN: they broadcast and send to port 5005, so
// they refuse to run anywhere but in the namespaces of scripts/with-vlan.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!::testing::GTEST_FLAG(list_tests) && !InVirtualLan(error)) {
        std::cerr << argv[0] << ": " << error << "\n";
        return 1;
    }
    // The programs the tests run keep their pace file in a state directory of the
    // tests' own, not in the user's.
    char pattern[] = "/tmp/lan-state-XXXXXX";
    const char* state = mkdtemp(pattern);
    if (state != nullptr) {
        setenv("XDG_STATE_HOME", state, 1);
    }
    const int result = RUN_ALL_TESTS();
    if (state != nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(state, ignored);
    }
    return result;
}
