/*
 * Checks the message for a failed connection: a fixed sentence, then a colon and the reason, both
 * in the current language. The language is process-wide, so the loop sets it before each call and
 * the test ends by going back to English.
 */
#include <gtest/gtest.h>

#include "discovery/LinkReason.h"
#include "res/StringTable.h"

namespace {

TEST(LinkReasonTest, ConnectionFailureNamesItsReason) {
    struct Case {
        LinkFailure failure;
        Language language;
        const char* text;
    };
    // LinkFailure::None has no reason to give, so its text stops before the colon. The Chinese row
    // shows that sentence, colon and reason all change together.
    const Case cases[] = {
        {LinkFailure::None, Language::English, "Connection control card failed"},
        {LinkFailure::NoReply, Language::English,
         "Connection control card failed: no reply within the attempts"},
        {LinkFailure::BadCrc, Language::English,
         "Connection control card failed: the reply failed its CRC check"},
        {LinkFailure::WrongAnswer, Language::English,
         "Connection control card failed: the reply did not answer the request"},
        {LinkFailure::Refused, Language::English,
         "Connection control card failed: the card refused the request"},
        {LinkFailure::SocketError, Language::English,
         "Connection control card failed: the network port could not be opened or the request "
         "not sent"},
        {LinkFailure::Refused, Language::Chinese, "连接控制卡失败：控制卡拒绝了请求"},
    };
    for (const Case& c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(ConnectionFailedText(c.failure), c.text);
    }
    SetLanguage(Language::English);
}

}  // namespace
