/*
 * Checks by table which family each card type code belongs to and which model name a family has.
 */
#include <gtest/gtest.h>

#include "link/CardModel.h"

namespace {

TEST(CardModel, TypeCodes) {
    struct Case {
        std::uint16_t code;
        int family;
    };
    // Different codes can share a family: 0xFF41 gives 32 like 0x0140, and 0x0300 gives 31 like
    // 0x0100, yet 0x0200 has none.
    const Case cases[] = {
        {0x0005, 21}, {0x0004, 21}, {0x0006, 21}, {0x0007, 21}, {0x0000, 21},
        {0x0038, 21}, {0x0020, 21}, {0x0050, 22}, {0x0048, 22}, {0x0078, 22},
        {0x0090, 23}, {0x0100, 31}, {0x0140, 32}, {0x0180, 33}, {0x0300, 31},
        {0xFF41, 32}, {0x00C0, -1}, {0x01C0, -1}, {0x0200, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCardFamily(c.code), c.family) << std::hex << c.code;
    }
}

TEST(CardModel, ModelNames) {
    EXPECT_EQ(ModelName(21), "LM2100");
    EXPECT_EQ(ModelName(33), "LM3300");
    EXPECT_EQ(ModelName(kNoFamily), "");
    EXPECT_EQ(ModelName(0), "");
    EXPECT_EQ(ModelName(24), "");
}

}  // namespace
