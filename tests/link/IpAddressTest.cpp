/*
 * Pins down which texts pass as IPv4 addresses and which four bytes they give. The rule is looser
 * than usual: leading zeros pass, and so does whatever follows a dot after the fourth part.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/IpAddress.h"

namespace {

struct IpCase {
    const char* text;
    bool valid;
};

class IsValidIpAddressTest : public testing::TestWithParam<IpCase> {};

TEST_P(IsValidIpAddressTest, ChecksTheText) {
    EXPECT_EQ(IsValidIpAddress(GetParam().text), GetParam().valid) << GetParam().text;
}

// The fourth part may be empty, as in "1.2.3..", but an empty earlier part, a space or a value
// above 255 fails.
INSTANTIATE_TEST_SUITE_P(
    Addresses, IsValidIpAddressTest,
    testing::Values(
        IpCase{"192.168.1.10", true}, IpCase{"0.0.0.0", true}, IpCase{"255.255.255.255", true},
        IpCase{"010.001.000.009", true}, IpCase{"1.2.3.4.5", true}, IpCase{"1.2.3.4.", true},
        IpCase{"1.2.3..4", true}, IpCase{"1.2.3..", true},
        IpCase{"1.2.3.4.999", true},  // only the fourth part's leading digits count
        IpCase{"256.1.1.1", false}, IpCase{"1.256.1.1", false}, IpCase{"1.1.1.256", false},
        IpCase{"1.2.3", false}, IpCase{"1..2.3", false}, IpCase{"", false},
        IpCase{" 1.2.3.4", false}, IpCase{"1.2.3.4 ", false}, IpCase{"1.2.3.-4", false},
        IpCase{"a.b.c.d", false}, IpCase{"...", false}, IpCase{".1.2.3", false},
        IpCase{"4294967297.1.1.1", false},  // wraps to 1 in 32 bits
        IpCase{"1.1.1.99999999999999999999", false}, IpCase{"0000000000000000001.2.3.4", true}));

TEST(IpAddressBytesTest, GivesThePartValues) {
    using Bytes = std::array<std::uint8_t, 4>;
    EXPECT_EQ(IpAddressBytes("010.001.000.009"), (Bytes{10, 1, 0, 9}));
    EXPECT_EQ(IpAddressBytes("1.2.3.4.5"), (Bytes{1, 2, 3, 4}));
    // The empty fourth part counts as 0, whereas "1.2.3" lacks the third dot and gives no value.
    EXPECT_EQ(IpAddressBytes("1.2.3.."), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(IpAddressBytes("1.2.3"), std::nullopt);
}

}  // namespace
