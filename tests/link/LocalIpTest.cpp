#include <gtest/gtest.h>

#include "link/LocalIp.h"
#include "tests/support/FakeSocketApi.h"

namespace {

TEST(LocalIp, OverrideWinsUntilCleared) {
    const std::uint32_t chosen = FakeAddress(10, 77, 0, 1);
    SetLocalIpOverride(chosen);
    EXPECT_EQ(GetLocalIp(), chosen);
    SetLocalIpOverride(0);
    const std::uint32_t found = GetLocalIp();
    EXPECT_NE(found, chosen);
    // Never a loopback address such as the 127.0.1.1 a host name may resolve to.
    EXPECT_NE(reinterpret_cast<const std::uint8_t*>(&found)[0], 127);
}

}  // namespace
