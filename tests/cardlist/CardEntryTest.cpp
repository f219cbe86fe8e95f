#include "cardlist/CardEntry.h"

#include <gtest/gtest.h>

#include <iterator>

#include "cardlist/CardStore.h"
#include "cardlist/ScreenInfo.h"
#include "link/CardModel.h"
#include "res/StringIds.h"
#include "res/StringTable.h"
#include "tests/cardlist/TempDir.h"

namespace {

// One input pair and the result expected of it. The last two fields are compared for refused
// entries too.
struct EntryCase {
    const char* ip;
    const char* port;
    CardEntryError error;
    const char* storedIp;  // the address as accepted
    std::int32_t storedPort;
};

// The port is checked first, then the address; one longer than the 15 characters a
// record holds is refused, not cut. A port is digits only, from 1 to 65535: UDP has
// no port above.
TEST(CardEntryTest, PortFirstThenTheAddress) {
    const EntryCase cases[] = {
        {"192.168.1.10", "5005", CardEntryError::None, "192.168.1.10", 5005},
        {"192.168.1.10", "65535", CardEntryError::None, "192.168.1.10", 65535},
        {"192.168.1.10", "1", CardEntryError::None, "192.168.1.10", 1},
        {"192.168.1.10", "0006000", CardEntryError::None, "192.168.1.10", 6000},
        {"192.168.1.10", "65536", CardEntryError::PortOutOfRange, "192.168.1.10", 0},
        {"192.168.1.10", "70000", CardEntryError::PortOutOfRange, "192.168.1.10", 0},
        {"10.0.0.1", "2147483647", CardEntryError::PortOutOfRange, "10.0.0.1", 0},
        {"10.0.0.1", "2147483648", CardEntryError::PortOutOfRange, "10.0.0.1", 0},
        {"10.0.0.1", "99999999999999999999999", CardEntryError::PortOutOfRange, "10.0.0.1", 0},
        {"192.168.1.10", "6000abc", CardEntryError::PortNotNumber, "192.168.1.10", 0},
        {"192.168.1.10", "5005x", CardEntryError::PortNotNumber, "192.168.1.10", 0},
        {"192.168.1.10", "abc", CardEntryError::PortNotNumber, "192.168.1.10", 0},
        {"192.168.1.10", "-1", CardEntryError::PortNotNumber, "192.168.1.10", 0},
        {"192.168.1.10", " 5005", CardEntryError::PortNotNumber, "192.168.1.10", 0},
        {"192.168.100.2555", "5005", CardEntryError::BadAddress, "192.168.100.2555", 5005},
        {"192.168.001.010", "5005", CardEntryError::None, "192.168.001.010", 5005},
        {"192.168.1.10", "", CardEntryError::NoPort, "192.168.1.10", 0},
        {"192.168.1.10", "0", CardEntryError::NoPort, "192.168.1.10", 0},
        {"10.0.0.300", "", CardEntryError::NoPort, "10.0.0.300", 0},  // port before address
        {"10.0.0.300", "70000", CardEntryError::PortOutOfRange, "10.0.0.300", 0},
        {"192.168.1.300", "5005", CardEntryError::BadAddress, "192.168.1.300", 5005},
        {"1.2.3", "5005", CardEntryError::BadAddress, "1.2.3", 5005},
        {"", "5005", CardEntryError::BadAddress, "", 5005},
        {"1.2.3.4        9", "5005", CardEntryError::BadAddress, "1.2.3.4        9", 5005},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " / " + c.port);
        const CardEntry entry = CheckCardEntry(c.ip, c.port);
        EXPECT_EQ(entry.error, c.error);
        EXPECT_EQ(entry.Accepted(), c.error == CardEntryError::None);
        EXPECT_EQ(entry.ip, c.storedIp);
        EXPECT_EQ(entry.port, c.storedPort);
    }
}

// A new card may not take the address of a listed card, compared as addresses: a
// leading zero is decimal, as the link reads the address it sends to.
TEST(CardEntryTest, NewCardAgainstEveryRecordAsAddresses) {
    TempDir dir;
    CardStore store(dir.File("Set.ini"));
    for (const char* ip : {"192.168.1.10", "10.77.128.7"}) {
        ScreenInfo record;
        record.SetIp(ip);
        record.NetPort = 5005;
        ASSERT_TRUE(store.AppendCard(record));
    }
    const struct {
        const char* ip;
        const char* port;
        CardEntryError error;
    } cases[] = {
        {"10.77.128.7", "5005", CardEntryError::AddressInUse},
        {"192.168.1.10", "1", CardEntryError::AddressInUse},  // whatever the port
        {"10.77.128.07", "5005", CardEntryError::AddressInUse},
        {"010.077.128.007", "5005", CardEntryError::AddressInUse},
        {"192.168.001.010", "5005", CardEntryError::AddressInUse},
        {"10.77.128.7.5", "5005", CardEntryError::AddressInUse},  // the fourth part's digits
        {"10.77.128.70", "5005", CardEntryError::None},
        {"10.77.128.8", "5005", CardEntryError::None},
        {"10.77.128.7", "0", CardEntryError::NoPort},  // the earlier checks come first
        {"10.77.128.7", "70000", CardEntryError::PortOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(CheckNewCardEntry(store, c.ip, c.port).error, c.error);
    }
    EXPECT_EQ(ListedAddress(store, "10.77.128.07"), std::optional<std::size_t>(1));
    EXPECT_EQ(ListedAddress(store, "10.77.128.9"), std::nullopt);
    EXPECT_EQ(ListedAddress(store, "not an address"), std::nullopt);
    // Modify has no duplicate check.
    EXPECT_EQ(CheckCardEntry("10.77.128.7", "5005").error, CardEntryError::None);
}

// Each refusal of a port names the value and the rule, in both languages.
TEST(CardEntryTest, RefusalsNameThePortAndTheRule) {
    const struct {
        const char* port;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"", "Please input Port", "请填写端口号"},
        {"0", "Please input Port", "请填写端口号"},
        {"5005x", "the port \"5005x\" is not a number (UDP ports are 1 to 65535)",
         "端口“5005x”不是数字（UDP 端口为 1 到 65535）"},
        {"70000", "the port 70000 is out of range (UDP ports are 1 to 65535)",
         "端口 70000 超出范围（UDP 端口为 1 到 65535）"},
    };
    for (const auto& c : cases) {
        const CardEntry entry = CheckCardEntry("10.0.0.1", c.port);
        SetLanguage(Language::Chinese);
        EXPECT_EQ(entry.Refusal(), c.chinese);
        SetLanguage(Language::English);
        EXPECT_EQ(entry.Refusal(), c.english);
    }
    EXPECT_EQ(CheckCardEntry("10.0.0.300", "5005").Refusal(), "IP address error");
    EXPECT_EQ(CheckCardEntry("10.0.0.1", "5005").Refusal(), "");
}

}  // namespace

// OK keeps the chosen model's family (0 when none is chosen), the lists' choices as
// they stand, and the entry's address and port as accepted.
TEST(CardEntryTest, OkStoresTheEntryAndTheChoices) {
    const struct {
        CardChoices choices;
        std::int32_t family;
    } cases[] = {
        {{-1, 1, 0}, 0},
        {{0, 1, 0}, kCardModels[0].family},
        {{2, 0, 1}, kCardModels[2].family},
        {{static_cast<int>(std::size(kCardModels)) - 1, 2, 1}, std::end(kCardModels)[-1].family},
    };
    const CardEntry entry = CheckCardEntry("192.168.001.010", "0006000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choices.model);
        ScreenInfo record;
        record.Name = "kept";
        StoreCardEntry(record, entry, c.choices);
        EXPECT_EQ(record.CardType, c.family);
        EXPECT_EQ(record.CommunicationMode, c.choices.communication);
        EXPECT_EQ(record.SerialInterface, c.choices.serialInterface);
        EXPECT_EQ(record.Ip(), "192.168.001.010");
        EXPECT_EQ(record.NetPort, 6000);
        EXPECT_EQ(record.Name, "kept");
    }
}
