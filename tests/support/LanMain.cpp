#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
