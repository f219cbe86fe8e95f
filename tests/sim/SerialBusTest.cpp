/*
 * Runs the serial client, CLedCard, against simulated cards that share one line, and checks when
 * opening succeeds, which card answers and how failures are reported. RunningBus opens the line
 * and serves it on a thread of its own, while the test thread connects through the device path.
 * Tests with a bus check Opened() before they use that path. The last two tests need no running
 * line.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

#include "link/LedCard.h"
#include "link/LinkCodes.h"
#include "link/Protocol.h"
#include "sim/SerialBus.h"

namespace {

SimCard Card(std::uint16_t cardAddress, std::uint8_t baudFlag, CardMode mode = CardMode::Ok) {
    SimCard card;
    card.ip = htonl(0x0A4E0000u + cardAddress);
    card.cardAddress = cardAddress;
    card.baudFlag = baudFlag;
    card.mode = mode;
    return card;
}

// The simulator's serial line, served by a thread for the life of the object.
class RunningBus {
public:
    explicit RunningBus(std::vector<SimCard> cards) : m_bus(std::move(cards), m_log) {
        std::string error;
        // Opened before the thread starts, so the result and the path are settled by the time the
        // constructor returns. The thread is started even if opening failed, which lets the
        // destructor join it in either case.
        m_opened = m_bus.Open(error);
        m_thread = std::thread([this] { m_bus.Run(m_stop, std::nullopt); });
    }
    ~RunningBus() {
        // An eventfd takes an 8-byte count, and writing it makes the descriptor readable, which is
        // the signal for Run to end. The join must come before the close and before the members
        // are destroyed, because the thread uses both m_stop and m_bus.
        const std::uint64_t one = 1;
        write(m_stop, &one, sizeof one);
        m_thread.join();
        close(m_stop);
    }
    bool Opened() const { return m_opened; }
    const std::string& Path() const { return m_bus.DevicePath(); }

private:
    // The order of these members matters: m_log is handed to the constructor of m_bus, so it has
    // to be built first and destroyed last.
    RequestLog m_log;
    SerialBus m_bus;
    int m_stop = eventfd(0, EFD_CLOEXEC);
    bool m_opened = false;
    std::thread m_thread;
};

TEST(SerialBusTest, OpenComWithAndWithoutTheRateFallback) {
    struct Case {
        const char* name;
        SimCard card;
        int baud;
        int fallback;
        std::uint16_t address;
        bool opened;
    };
    // Baud flag 0 is a card at 9600 and 1 a card at 57600. With the fallback on, a mismatch in
    // either direction still opens, but a wrong card address does not.
    const Case cases[] = {
        {"9600 card at 9600", Card(1, 0), 9600, 0, 1, true},
        {"57600 card at 9600, fallback", Card(1, 1), 9600, 1, 1, true},
        {"57600 card at 9600, no fallback", Card(1, 1), 9600, 0, 1, false},
        {"9600 card at 57600, fallback", Card(1, 0), 57600, 1, 1, true},
        {"no card at that address", Card(1, 0), 9600, 1, 2, false},
        {"refusing card", Card(1, 0, CardMode::Refuse), 9600, 0, 1, false},
    };
    for (const Case& c : cases) {
        RunningBus bus({c.card});
        ASSERT_TRUE(bus.Opened()) << c.name;
        CLedCard led;
        led.m_baudFallback = c.fallback;
        EXPECT_EQ(led.OpenCom(bus.Path(), c.baud, c.address), c.opened) << c.name;
        // None even where OpenCom returned false: the device itself opened, and what failed was
        // the exchange with the card.
        EXPECT_EQ(led.ComOpenFailure(), CPortCom::OpenFailure::None) << c.name;
    }
}

TEST(SerialBusTest, EachCardAnswersItsOwnAddressOnly) {
    RunningBus bus({Card(1, 1), Card(7, 1), Card(9, 1, CardMode::Silent)});
    ASSERT_TRUE(bus.Opened());
    for (const std::uint16_t address : {7, 1}) {
        CLedCard led;
        ASSERT_TRUE(led.OpenCom(bus.Path(), 57600, address)) << address;
        const std::uint8_t query = CMD_QUERY;
        std::uint8_t reply[kQueryReplySize] = {};
        ASSERT_EQ(led.Transact(&query, 1, reply, sizeof reply), kQueryReplySize) << address;
        CardNetInfo info;
        // Skips the command and status bytes that precede the card's data.
        std::copy(reply + 2, reply + kQueryReplySize, info.bytes.begin());
        EXPECT_EQ(info.CardAddress(), address);
        EXPECT_EQ(info.IpAddress()[3], address);
    }
    CLedCard silent;
    EXPECT_FALSE(silent.OpenCom(bus.Path(), 57600, 9));
}

TEST(SerialBusTest, FindCardsOverASerialPortSendsNothing) {
    RunningBus bus({Card(1, 1)});
    ASSERT_TRUE(bus.Opened());
    CLedCard led;
    // The port is open and a card answers on it, so the false result below comes from the serial
    // link and not from a dead line.
    ASSERT_TRUE(led.OpenCom(bus.Path(), 57600, 1));
    std::vector<CardNetInfo> found;
    EXPECT_FALSE(led.FindCards(found));
    EXPECT_TRUE(found.empty());
}

TEST(SerialBusTest, CardsOnOneLineNeedDistinctCardAddresses) {
    std::string error;
    EXPECT_TRUE(CheckDistinctCardAddresses({Card(1, 1), Card(2, 0)}, error));
    // The two cards at address 1 differ in baud flag and still clash: the card address alone
    // decides.
    EXPECT_FALSE(CheckDistinctCardAddresses({Card(1, 1), Card(2, 0), Card(1, 0)}, error));
    EXPECT_EQ(error, "two cards at card address 1");
}

TEST(SerialBusTest, OpenComByNumberOutsideTheRange) {
    for (const int number : {0, 1025}) {
        CLedCard led;
        EXPECT_FALSE(led.OpenCom(number, 9600, 1)) << number;
        // BadNumber sets a wrong port number apart from a port that opened but got no usable
        // answer, which reports None.
        EXPECT_EQ(led.ComOpenFailure(), CPortCom::OpenFailure::BadNumber) << number;
    }
}

}  // namespace
