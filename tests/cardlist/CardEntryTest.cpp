/*
 * Checks the validation of a typed card address and port, first by itself, then against a stored
 * card list, and last the message id each outcome maps to. CheckCardEntry needs only the two
 * texts, while CheckNewCardEntry also takes a CardStore and adds the duplicate test after the same
 * checks. Both hand back an entry holding the error together with the address text and the parsed
 * port.
 */
#include "cardlist/CardEntry.h"

#include <gtest/gtest.h>

#include "cardlist/CardStore.h"
#include "res/StringIds.h"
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
// record holds is refused, not cut.
TEST(CardEntryTest, PortFirstThenTheAddress) {
    // Port text is read up to the first character that is no digit, so "6000abc" gives 6000 and
    // "abc" gives 0, which counts as no port. The limit is that of a signed 32-bit number:
    // 2147483647 passes, 2147483648 is too large and leaves port 0. The last address has 16
    // characters; cut to 15 it would end in blanks after 1.2.3.4.
    const EntryCase cases[] = {
        {"192.168.1.10", "5005", CardEntryError::None, "192.168.1.10", 5005},
        {"192.168.1.10", "70000", CardEntryError::None, "192.168.1.10", 70000},
        {"192.168.1.10", "6000abc", CardEntryError::None, "192.168.1.10", 6000},
        {"192.168.100.2555", "5005", CardEntryError::BadAddress, "192.168.100.2555", 5005},
        {"192.168.001.010", "5005", CardEntryError::None, "192.168.001.010", 5005},
        {"192.168.1.10", "", CardEntryError::NoPort, "192.168.1.10", 0},
        {"192.168.1.10", "0", CardEntryError::NoPort, "192.168.1.10", 0},
        {"192.168.1.10", "abc", CardEntryError::NoPort, "192.168.1.10", 0},
        {"10.0.0.300", "", CardEntryError::NoPort, "10.0.0.300", 0},  // port before address
        {"10.0.0.1", "2147483648", CardEntryError::PortTooLarge, "10.0.0.1", 0},
        {"10.0.0.1", "99999999999", CardEntryError::PortTooLarge, "10.0.0.1", 0},
        {"10.0.0.1", "2147483647", CardEntryError::None, "10.0.0.1", 2147483647},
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
        // The address text comes back unchanged even when it is refused.
        EXPECT_EQ(entry.ip, c.storedIp);
        EXPECT_EQ(entry.port, c.storedPort);
    }
}

// A new card may not take an address a listed card has, compared as exact text.
TEST(CardEntryTest, NewCardAgainstEveryRecordAsText) {
    TempDir dir;
    CardStore store(dir.File("Set.ini"));
    for (const char* ip : {"192.168.1.10", "10.0.0.1"}) {
        ScreenInfo record;
        record.SetIp(ip);
        record.NetPort = 5005;
        ASSERT_TRUE(store.AppendCard(record));
    }
    EXPECT_EQ(CheckNewCardEntry(store, "10.0.0.1", "5005").error, CardEntryError::AddressInUse);
    // The port plays no part in the duplicate test: the record has 5005 and the entry 1.
    EXPECT_EQ(CheckNewCardEntry(store, "192.168.1.10", "1").error, CardEntryError::AddressInUse);
    EXPECT_EQ(CheckNewCardEntry(store, "192.168.1.10", "5005").ip, "192.168.1.10");
    EXPECT_EQ(CheckNewCardEntry(store, "010.0.0.1", "5005").error, CardEntryError::None);
    EXPECT_EQ(CheckNewCardEntry(store, "10.0.0.2", "5005").error, CardEntryError::None);
    // The earlier checks come first.
    EXPECT_EQ(CheckNewCardEntry(store, "10.0.0.1", "0").error, CardEntryError::NoPort);
    // Modify has no duplicate check.
    EXPECT_EQ(CheckCardEntry("10.0.0.1", "5005").error, CardEntryError::None);
}

// Both port errors share one message, and 0 stands for nothing to show.
TEST(CardEntryTest, MessagesOfTheDialogs) {
    EXPECT_EQ(CardEntryMessage(CardEntryError::None), 0);
    EXPECT_EQ(CardEntryMessage(CardEntryError::NoPort), kMsgInputPort);
    EXPECT_EQ(CardEntryMessage(CardEntryError::PortTooLarge), kMsgInputPort);
    EXPECT_EQ(CardEntryMessage(CardEntryError::BadAddress), kMsgIpAddressError);
    EXPECT_EQ(CardEntryMessage(CardEntryError::AddressInUse), kMsgIpInUse);
}

}  // namespace
