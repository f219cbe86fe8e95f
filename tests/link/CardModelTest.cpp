#include <gtest/gtest.h>

#include "link/CardModel.h"

namespace {

TEST(CardModel, TypeCodes) {
    struct Case {
        std::uint16_t code;
        int family;
        const char* english;
    };
    const Case cases[] = {
        {0x0005, 21, "LM2100-1 Serial+Network"},
        {0x0004, 21, "LM2100-1 +Network"},
        {0x0006, 21, "LM2100-1 +U Disk+Network"},
        {0x0007, 21, "LM2100-1 Serial+U Disk+Network"},
        {0x0000, 21, "LM2100-1 "},
        {0x0038, 21, "LM2100-0 "},
        {0x0020, 21, "LM2100-5 "},
        {0x0050, 22, "LM2200-0 "},
        {0x0048, 22, "LM2200-2 "},
        {0x0078, 22, "LM2200-0 "},
        {0x0090, 23, "LM2300-3 "},
        {0x0100, 31, "LM3100-1 "},
        {0x0140, 32, "LM3200-1 "},
        {0x0180, 33, "LM3300-1 "},
        {0x0300, 31, "LM3100-1 "},
        {0xFF41, 32, "LM3200-1 Serial"},
        {0x00C0, -1, "-1 "},
        {0x01C0, -1, "-1 "},
        {0x0200, -1, "-1 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCardFamily(c.code), c.family) << std::hex << c.code;
        EXPECT_EQ(DescribeCardType(c.code, Language::English), c.english) << std::hex << c.code;
    }
    EXPECT_EQ(DescribeCardType(0x0005, Language::Chinese), "LM2100-1 串口+网络");
    EXPECT_EQ(DescribeCardType(0x0006, Language::Chinese), "LM2100-1 +U盘+网络");
}

TEST(CardModel, ModelNames) {
    EXPECT_EQ(ModelName(21), "LM2100");
    EXPECT_EQ(ModelName(33), "LM3300");
    EXPECT_EQ(ModelName(kNoFamily), "");
    EXPECT_EQ(ModelName(0), "");
    EXPECT_EQ(ModelName(24), "");
}

TEST(CardModel, DescribeFollowsTheCurrentLanguage) {
    const Language before = CurrentLanguage();
    SetLanguage(Language::Chinese);
    EXPECT_EQ(DescribeCardType(0x0001), "LM2100-1 串口");
    SetLanguage(Language::English);
    EXPECT_EQ(DescribeCardType(0x0001), "LM2100-1 Serial");
    SetLanguage(before);
}

}  // namespace
