/*
 * Checks how a 16-bit card type code becomes display text, first with the language passed in and
 * then through the one-argument call, which follows the process-wide current language.
 */
#include <gtest/gtest.h>

#include "discovery/CardTypeText.h"

namespace {

TEST(CardTypeText, ModelVariantAndInterfaces) {
    struct Case {
        std::uint16_t code;
        const char* english;
    };
    // The low three bits choose the interfaces: 0x0007 lists all three, while 0x0006 has bit 0
    // clear, so its list starts with a plus sign. 0x00C0, 0x01C0 and 0x0200 match no model name,
    // which leaves the variant and its trailing space.
    const Case cases[] = {
        {0x0005, "LM2100-1 Serial+Network"},
        {0x0004, "LM2100-1 +Network"},
        {0x0006, "LM2100-1 +U Disk+Network"},
        {0x0007, "LM2100-1 Serial+U Disk+Network"},
        {0x0000, "LM2100-1 "},
        {0x0038, "LM2100-0 "},
        {0x0020, "LM2100-5 "},
        {0x0050, "LM2200-0 "},
        {0x0048, "LM2200-2 "},
        {0x0078, "LM2200-0 "},
        {0x0090, "LM2300-3 "},
        {0x0100, "LM3100-1 "},
        {0x0140, "LM3200-1 "},
        {0x0180, "LM3300-1 "},
        {0x0300, "LM3100-1 "},
        {0xFF41, "LM3200-1 Serial"},
        {0x00C0, "-1 "},
        {0x01C0, "-1 "},
        {0x0200, "-1 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeCardType(c.code, Language::English), c.english) << std::hex << c.code;
    }
    EXPECT_EQ(DescribeCardType(0x0005, Language::Chinese), "LM2100-1 串口+网络");
    EXPECT_EQ(DescribeCardType(0x0006, Language::Chinese), "LM2100-1 +U盘+网络");
}

TEST(CardTypeText, FollowsTheCurrentLanguage) {
    // The language is shared by the whole process, so the one found here is put back at the end.
    const Language before = CurrentLanguage();
    SetLanguage(Language::Chinese);
    EXPECT_EQ(DescribeCardType(0x0001), "LM2100-1 串口");
    SetLanguage(Language::English);
    EXPECT_EQ(DescribeCardType(0x0001), "LM2100-1 Serial");
    SetLanguage(before);
}

}  // namespace
