/*
 * Tests the IP correction pass, its workers, their result queue and the time broadcast against
 * fake sockets and a test clock, so that no datagram leaves the PC and send times can be compared
 * exactly. The pass starts its workers through a replaceable start function: one version counts
 * real threads, the other runs each worker inline. Workers send through the fake sockets, where a
 * responder plays the card and may move the clock; their results come back through a queue and are
 * handled on the test's thread. Start records, the running count and the refusals still due are
 * globals, so the fixture resets them and waits for stragglers around each of its tests.
 */
#include "correction/IpPass.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Ipv4Text.h"
#include "correction/CorrectionScheduler.h"
#include "correction/LanCorrections.h"
#include "correction/NeighbourWatch.h"
#include "link/Frame.h"
#include "link/LocalIp.h"
#include "link/PortUDP.h"
#include "res/StringTable.h"
#include "tests/cardlist/TempDir.h"
#include "tests/correction/CorrectionDoubles.h"
#include "tests/support/CaseName.h"
#include "tests/support/FakeSocketApi.h"

namespace {

using namespace std::chrono_literals;

// Text that does not parse becomes 0, so a mistyped address in a test shows up as a card that
// never answers or a send that is never found, not as an error here.
std::uint32_t Address(const std::string& text) {
    return ParseIpv4(text).value_or(0);
}

// A card's reply as it comes over UDP: its payload in a frame to the PC.
std::vector<std::uint8_t> ReplyFrame(std::vector<std::uint8_t> payload) {
    // BuildFrame writes into a fixed buffer and returns the length used; only that many bytes go
    // into the reply, or the unused rest of the buffer would arrive as part of the datagram.
    FrameBuffer frame{};
    const int length = BuildFrame(frame, payload.data(), static_cast<int>(payload.size()),
                                  kUdpCardAddress, kPcAddress);
    return {frame.begin(), frame.begin() + length};
}

// Cuts the header and the three trailing bytes, the CRC among them, off a sent frame. The datagram
// must be at least kPayloadOffset + 3 bytes long, as nothing here checks it.
std::vector<std::uint8_t> Payload(const FakeSocketApi::Sent& sent) {
    return {sent.bytes.begin() + kPayloadOffset, sent.bytes.end() - 3};
}

// Counts the worker threads still running, so that a test can wait for them all.
std::atomic<int> gWorkersRunning{0};
std::atomic<int> gRefusals{0};  // thread creations still to refuse
// Each worker started, in the order of starting.
struct Started {
    CardId card = 0;
    Clock::TimePoint slot;
    int processor = -1;  // the one it was started bound to; -1: not bound to one
};
// Holds the workers of all passes of one test, since only SetUp clears it; a test that looks at a
// single later pass must clear it first.
std::vector<Started> gStarted;

// Gives the processor the attributes bind a thread to. Null attributes, a failed query and a mask
// of more than one processor all give -1, so "not bound" covers the default case as well.
int BoundProcessor(const pthread_attr_t* attributes) {
    cpu_set_t allowed;
    if (attributes == nullptr ||
        pthread_attr_getaffinity_np(attributes, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) != 1) {
        return -1;
    }
    int processor = 0;
    // Ends because the mask is known to hold exactly one processor: with only processor 3 set it
    // steps over 0, 1 and 2 and stops at 3.
    while (!CPU_ISSET(processor, &allowed)) {
        ++processor;
    }
    return processor;
}

// Stands in for CorrectionWorker as the thread's entry. The count goes down only after the worker
// has returned, so a count of zero means that each counted worker has finished with the sockets
// and the clock.
void* CountedWorker(void* param) {
    void* exitCode = CorrectionWorker(param);
    --gWorkersRunning;
    return exitCode;
}

// The start function of the fixture's pass. It ignores the entry it is given and runs
// CountedWorker, and it can play a system short of threads by returning EAGAIN, as pthread_create
// does, while gRefusals lasts. A refused start leaves no record in gStarted.
int CountedStart(pthread_t* thread, const pthread_attr_t* attributes, void* (*)(void*),
                 void* param) {
    if (gRefusals > 0) {
        --gRefusals;
        return EAGAIN;
    }
    // Read before the thread exists: from then on the parameter is the worker's, which may be done
    // with it at any moment.
    const auto* worker = static_cast<const WorkerParam*>(param);
    gStarted.push_back({worker->card, worker->slot, BoundProcessor(attributes)});
    // Counted before the thread is created. A quick worker could otherwise count itself down
    // first, and WaitForWorkers would see zero while others are still to come.
    ++gWorkersRunning;
    const int error = pthread_create(thread, attributes, CountedWorker, param);
    if (error != 0) {
        // No thread came to be, so nobody else will take this one off the count.
        --gWorkersRunning;
    }
    return error;
}

// Runs the worker on the starting thread, to its end: the workers of a pass one
// after another.
int InlineStart(pthread_t* thread, const pthread_attr_t*, void* (*)(void*), void* param) {
    *thread = pthread_self();
    // The card and the slot are copied out before the worker runs, because the worker takes the
    // parameter over. The processor stays -1, and gWorkersRunning is not touched, so
    // WaitForWorkers has nothing to wait for.
    const auto* worker = static_cast<const WorkerParam*>(param);
    gStarted.push_back({worker->card, worker->slot});
    // By the time the start function returns, the worker has sent, moved the clock and posted its
    // result; the next worker therefore begins at the time this one left on the clock.
    CorrectionWorker(param);
    return 0;
}

// Polls for at least five seconds, 1000 steps of 5 ms, before it gives up. The assertion leaves
// only this function, so the calling test goes on after a failure.
void WaitForWorkers() {
    for (int i = 0; i < 1000 && gWorkersRunning > 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(gWorkersRunning, 0) << "workers still running";
}

// How the cards of a test answer, by address; a card not listed stays silent.
class Cards {
public:
    // Frames the payload correctly first; AnswerFrame is the way to send a broken reply.
    void Answer(const std::string& address, const std::vector<std::uint8_t>& payload) {
        AnswerFrame(address, ReplyFrame(payload));
    }
    // Answers with these bytes as they are, framed or not.
    void AnswerFrame(const std::string& address, std::vector<std::uint8_t> bytes) {
        // Workers look answers up on their own threads while the test may still be adding some.
        std::lock_guard lock(m_mutex);
        m_answers[Address(address)] = std::move(bytes);
    }
    // Holds every answer back until Release.
    void Hold() { m_held = true; }
    // May be called once per Cards object: a promise takes a value a single time and throws on the
    // second. Afterwards m_held stays set, but the waits return at once because the future is
    // ready.
    void Release() { m_release.set_value(); }

    // The returned function keeps a pointer to this object and runs on the thread that sends, so
    // the cards must stay alive until the last worker has finished.
    FakeSocketApi::Responder Responder() {
        return [this](const FakeSocketApi::Sent& sent) {
            // Waits before taking the lock, so that the test can still add answers while replies
            // are held. The ten seconds bound the wait of a test that never gets to Release.
            if (m_held) {
                m_released.wait_for(10s);
            }
            std::lock_guard lock(m_mutex);
            std::vector<FakeSocketApi::Datagram> replies;
            // The reply carries the card's own address as its sender. An address without an entry
            // gives an empty list, which the worker sees as silence.
            auto it = m_answers.find(sent.address);
            if (it != m_answers.end()) {
                replies.push_back({it->second, sent.address});
            }
            return replies;
        };
    }

private:
    std::mutex m_mutex;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_answers;
    std::atomic<bool> m_held{false};
    std::promise<void> m_release;
    // Made from m_release's future, so it has to stay declared after m_release. It is shared
    // because several held workers wait for the same release.
    std::shared_future<void> m_released{m_release.get_future().share()};
};

// The first byte repeats the command 0x07 that starts each time body; the second, 0x00, accepts
// it. In the cases below 0x01 there is a refusal and another first byte is a wrong answer.
const std::vector<std::uint8_t> kAck = {0x07, 0x00};

// Gives each test its own card store, pass, sockets and clock. The workers run on real threads,
// yet what they see of the network and of the time is under the test's control.
class IpPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLanguage(Language::English);
        // The globals outlive a test, so what the previous one left has to go before a pass
        // starts.
        gRefusals = 0;
        gStarted.clear();
        sockets.SetResponder(cards.Responder());
    }
    void TearDown() override {
        // Comes before anything is destroyed: a worker still running uses the sockets, the clock
        // and the cards, which are members of this fixture.
        WaitForWorkers();
        std::filesystem::remove_all(directory);
    }

    // The port is only stored in the record. One test sets it to 6000 to show that the pass sends
    // to 5005 all the same.
    void AddCard(const std::string& address, int netPort = 5005) {
        ScreenInfo record;
        record.CardType = 21;
        record.CommunicationMode = 1;
        record.NetPort = netPort;
        record.SetIp(address);
        store->AppendCard(record);
    }

    // Handles results as they arrive until the pass is over.
    void RunPass() {
        // An empty list is over when this returns, and the loop below then takes nothing.
        pass->StartIpPass();
        while (pass->PassUnderWay()) {
            // Takes one result at a time on the test's thread, so observers and listeners run here
            // too and the tests can fill plain vectors from them. The loop ends because
            // OnCorrectResult, given the last card's result, ends the pass.
            const std::optional<CorrectResult> result = pass->Results().WaitTake(10s);
            // Leaves RunPass but not the test, whose own checks still run with the pass
            // unfinished.
            ASSERT_TRUE(result) << "a card was lost";
            pass->OnCorrectResult(*result);
        }
    }

    // From now on the pass runs its workers one after another, and every card
    // acknowledges 7 µs on the clock after each send.
    void RunWorkersInTurn() {
        // The new pass knows nothing of the old one's pace, so its first slots are unspaced. The
        // counts observer is not attached to it; tests that run workers in turn look at the status
        // lists instead.
        pass =
            std::make_unique<IpPass>(*store, std::function<void()>{}, sockets, clock, InlineStart);
        // The clock moves inside the send, on the one thread there is, so the times are exact:
        // workers with nothing to wait for send at 0, 7, 14 µs and so on. A test that needs other
        // costs sets its responder after calling this.
        sockets.SetResponder([this](const FakeSocketApi::Sent& sent) {
            clock.Advance(7us);
            return std::vector<FakeSocketApi::Datagram>{{ReplyFrame(kAck), sent.address}};
        });
    }

    // The order is the one PassCounts is filled in: still correcting, succeeded, failed.
    static PassCounts Counts(std::size_t correcting, std::size_t succeeded, std::size_t failed) {
        return {correcting, succeeded, failed};
    }

    // Keeps the order of sending, so for a single card the index is the number of the attempt.
    std::vector<FakeSocketApi::Sent> SentTo(const std::string& address) const {
        std::vector<FakeSocketApi::Sent> sent;
        for (const auto& datagram : sockets.SentDatagrams()) {
            if (datagram.address == Address(address)) {
                sent.push_back(datagram);
            }
        }
        return sent;
    }

    // The order of the members matters from here on: the directory comes from this object, the
    // store's file lies in the directory, and the pass refers to the store, the sockets and the
    // clock. Being last, the pass is also destroyed first.
    TempDir made;
    std::filesystem::path directory = made.Path();
    FakeSocketApi sockets;
    Cards cards;
    TestClock clock;
    CountsSeen counts;
    std::unique_ptr<CardStore> store = std::make_unique<CardStore>(directory / "Set.ini");
    std::unique_ptr<IpPass> pass = [this] {
        auto made =
            std::make_unique<IpPass>(*store, std::function<void()>{}, sockets, clock, CountedStart);
        // Attached before any pass starts, so the counts shown at the start of the first pass are
        // seen as well.
        made->AddObserver(counts);
        return made;
    }();
};

// The counts are shown once at the start and once for each result, so three cards give four lines,
// and the three numbers of each line add up to 3.
TEST_F(IpPassTest, ThreeAcknowledgingCardsCountDownOneStepPerResult) {
    for (const char* address : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        AddCard(address);
        cards.Answer(address, kAck);
    }
    RunPass();

    EXPECT_EQ(counts.seen, (std::vector<PassCounts>{Counts(3, 0, 0), Counts(2, 1, 0),
                                                    Counts(1, 2, 0), Counts(0, 3, 0)}));
    EXPECT_EQ(pass->Status().Succeeded().size(), 3u);
    EXPECT_TRUE(pass->Status().Failed().empty());
    // RunPass returns with the last result, not with the end of the threads, so this holds only if
    // a worker closes its socket before it posts.
    EXPECT_EQ(sockets.OpenSocketCount(), 0);
}

// The start of the pass is announced as a result too: outcome 0 with a card the store does not
// know, which the listener below writes as "- 0".
TEST_F(IpPassTest, ListenersHearThePassStartThenEachResultAfterItsCardMoved) {
    for (const char* address : {"10.78.0.1", "10.78.0.2"}) {
        AddCard(address);
    }
    cards.Answer("10.78.0.2", kAck);
    std::vector<std::string> heard;
    std::vector<std::size_t> correcting;
    std::vector<std::size_t> linesShown;
    pass->AddResultListener([&](const CorrectResult& result) {
        const std::optional<std::size_t> index = store->IndexOf(result.card);
        heard.push_back((index ? store->At(*index).Ip() : "-") + " " +
                        std::to_string(result.outcome));
        correcting.push_back(pass->Status().Correcting().size());
        // The number of count lines shown so far tells whether the listener runs before or after
        // the observer: 0 at the start means the line for the start is still to come.
        linesShown.push_back(counts.seen.size());
    });
    RunPass();

    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "- 0");
    // Results come in any order.
    std::sort(heard.begin() + 1, heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"- 0", "10.78.0.1 2", "10.78.0.2 1"}));
    // The first value is heard when both cards are waiting; each later one already lacks the card
    // it reports, so a listener can rely on the status lists.
    EXPECT_EQ(correcting, (std::vector<std::size_t>{2, 1, 0}));
    // Each time before the counts are shown.
    EXPECT_EQ(linesShown, (std::vector<std::size_t>{0, 1, 2}));
}

struct CardCase {
    const char* name;
    std::vector<std::uint8_t> answer;  // empty: silent
    int sends;
    LinkFailure failure;  // None: the card took the time
    bool badCrc = false;  // the answer's frame carries a wrong CRC
};

void PrintTo(const CardCase& card, std::ostream* out) {
    *out << card.name;
}

// Joins the fixture with a table of replies, so that each reply runs through a whole pass with one
// card.
class CardAnswerTest : public IpPassTest, public ::testing::WithParamInterface<CardCase> {};

// The result the listeners hear and the card's entry tell why a card failed.
TEST_P(CardAnswerTest, OutcomeReasonAndNumberOfSends) {
    AddCard("10.78.0.9");
    if (!GetParam().answer.empty()) {
        std::vector<std::uint8_t> frame = ReplyFrame(GetParam().answer);
        if (GetParam().badCrc) {
            // Only the CRC is damaged and the payload stays a valid acknowledgement, so the
            // failure can come from nothing but the check.
            frame[frame.size() - 2] ^= 0xFF;  // the CRC's low byte
        }
        cards.AnswerFrame("10.78.0.9", frame);
    }
    std::vector<CorrectResult> heard;
    pass->AddResultListener([&heard](const CorrectResult& result) { heard.push_back(result); });
    RunPass();

    const bool succeeded = GetParam().failure == LinkFailure::None;
    // The number of sends tells whether a reply ended the attempts or was passed over and the body
    // sent again.
    EXPECT_EQ(static_cast<int>(SentTo("10.78.0.9").size()), GetParam().sends);
    EXPECT_EQ(pass->Status().Succeeded().size(), succeeded ? 1u : 0u);
    // Has to stop the test on a mismatch, as the next lines take the first entry of the list.
    ASSERT_EQ(pass->Status().Failed().size(), succeeded ? 0u : 1u);
    if (!succeeded) {
        EXPECT_EQ(pass->Status().Failed()[0].failure, GetParam().failure);
    }
    // The announcement of the start and the card's own result; the second is the one that matters
    // here.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].outcome, succeeded ? kOutcomeSucceeded : kOutcomeFailed);
    EXPECT_EQ(heard[1].failure, GetParam().failure);
}

// A reply in a sound frame of at most two payload bytes settles the card at the first send, even
// if it refuses or answers another command. Silence, a bad CRC and a payload of three bytes use up
// all three sends, and the reason reported is that of the fault seen: the long reply gives
// WrongAnswer, not NoReply.
INSTANTIATE_TEST_SUITE_P(
    IpPass, CardAnswerTest,
    ::testing::Values(
        CardCase{"acknowledges", {0x07, 0x00}, 1, LinkFailure::None},
        CardCase{"silent", {}, 3, LinkFailure::NoReply},
        CardCase{"answers with a bad CRC", {0x07, 0x00}, 3, LinkFailure::BadCrc, true},
        CardCase{"refuses", {0x07, 0x01}, 1, LinkFailure::Refused},
        CardCase{"answers another command", {0x03, 0x00}, 1, LinkFailure::WrongAnswer},
        CardCase{"answers one byte", {0x07}, 1, LinkFailure::WrongAnswer},
        CardCase{"answers too long", {0x07, 0x00, 0x00}, 3, LinkFailure::WrongAnswer}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a parameter, so
        // the spaces have to go.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The card would acknowledge in both passes, so the failures come from the socket alone: first no
// port opens and nothing is sent, then the port opens but the sends fail.
TEST_F(IpPassTest, AnUnopenablePortOrFailingSendsFailTheCard) {
    AddCard("10.78.0.9");
    cards.Answer("10.78.0.9", kAck);
    sockets.FailOpen(true);
    RunPass();
    ASSERT_EQ(pass->Status().Failed().size(), 1u);
    EXPECT_EQ(pass->Status().Failed()[0].failure, LinkFailure::SocketError);
    EXPECT_TRUE(sockets.SentDatagrams().empty());

    sockets.FailOpen(false);
    sockets.FailSends(-1);
    RunPass();
    // One entry, not two: a new pass starts with empty lists, and the failure of the pass before
    // is gone.
    ASSERT_EQ(pass->Status().Failed().size(), 1u);
    EXPECT_EQ(pass->Status().Failed()[0].failure, LinkFailure::SocketError);
    EXPECT_TRUE(pass->Status().Succeeded().empty());
}

TEST_F(IpPassTest, SendsToPort5005FromAnUnboundSocketWhateverTheNetPort) {
    AddCard("10.78.0.7", 6000);
    cards.Answer("10.78.0.7", kAck);
    RunPass();

    // The body is the command 0x07, then year, month, day, hour, minute and second in BCD, two
    // digits to a byte, and one closing byte. The seconds are therefore at index 7, where the
    // later tests read them.
    const auto sent = SentTo("10.78.0.7");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port, 5005);
    // Sent at the next second boundary, 13:45:10.
    EXPECT_EQ(Payload(sent[0]),
              (std::vector<std::uint8_t>{0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x10, 0x06}));
    // Looks at each socket the pass opened: sending to a single card needs neither a local port of
    // its own nor the broadcast option, unlike SendBroadcastTime.
    for (const auto& socket : sockets.Sockets()) {
        EXPECT_FALSE(socket.bound);
        EXPECT_EQ(socket.options.count(SocketApi::Option::Broadcast), 0u);
    }
}

// Results are matched by card id and not by address. Matched by address, the second result would
// find its card already moved and the pass would never end.
TEST_F(IpPassTest, TwoRecordsWithOneAddressGiveTwoResults) {
    AddCard("10.78.0.5");
    AddCard("10.78.0.5");
    cards.Answer("10.78.0.5", kAck);
    RunPass();

    ASSERT_EQ(pass->Status().Succeeded().size(), 2u);
    EXPECT_NE(pass->Status().Succeeded()[0].id, pass->Status().Succeeded()[1].id);
    for (const StatusEntry& entry : pass->Status().Succeeded()) {
        // Either id may come first, because the two workers finish in any order.
        EXPECT_TRUE(entry.id == store->IdAt(0) || entry.id == store->IdAt(1));
        EXPECT_EQ(entry.ipAddress, "10.78.0.5");
    }
}

// A part with a leading zero is decimal, as the address check reads it: the card
// listed as 10.78.0.010 is the card at 10.78.0.10, never the one at 10.78.0.8.
TEST_F(IpPassTest, LeadingZerosAddressTheCardTheCheckPassed) {
    AddCard("10.78.0.010");
    cards.Answer("10.78.0.10", kAck);
    // This card answers as well, so a part read as octal, where 010 is 8, would look like a
    // success; only the list of sends tells the two apart.
    cards.Answer("10.78.0.8", kAck);
    RunPass();

    EXPECT_EQ(SentTo("10.78.0.10").size(), 1u);
    EXPECT_TRUE(SentTo("10.78.0.8").empty());
    ASSERT_EQ(pass->Status().Succeeded().size(), 1u);
    // The status keeps the address as it was typed in the record, zeros included.
    EXPECT_EQ(pass->Status().Succeeded()[0].ipAddress, "10.78.0.010");
}

// A retry goes out half a second or more after the first attempt: each attempt
// carries the time of its own sending.
TEST_F(IpPassTest, EachAttemptCarriesTheClockAtItsSending) {
    AddCard("10.78.0.9");
    sockets.SetResponder([this](const FakeSocketApi::Sent&) {
        // Moves the clock by a whole second at each send, so the three attempts fall into three
        // seconds: 13:45:10, 11 and 12.
        clock.Advance(1);
        return std::vector<FakeSocketApi::Datagram>{};
    });
    RunPass();

    const auto sent = SentTo("10.78.0.9");
    ASSERT_EQ(sent.size(), 3u);
    const std::uint8_t seconds[] = {0x10, 0x11, 0x12};  // BCD, from the boundary on
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(Payload(sent[attempt])[7], seconds[attempt]) << "attempt " << attempt;
    }
}

// The first body leaves when the clock turns a second, with that second; a retry
// goes out at once after the silent half second, with the time of its own sending.
TEST_F(IpPassTest, FirstSendWaitsForTheSecondBoundaryRetriesDoNot) {
    AddCard("10.78.0.9");
    // The clock stands at 13:45:09.400, in the middle of a second, so there are 600 ms to wait.
    clock.Set(Clock::TimePoint(std::chrono::seconds(TestClock::kFriday)) + 400ms);
    std::vector<Clock::TimePoint> sentAt;
    sockets.SetResponder([this, &sentAt](const FakeSocketApi::Sent&) {
        sentAt.push_back(clock.Now());
        clock.Advance(500ms);  // the reply wait of a silent card
        return std::vector<FakeSocketApi::Datagram>{};
    });
    RunPass();

    const Clock::TimePoint boundary(std::chrono::seconds(TestClock::kFriday + 1));
    // A single wait is recorded, for the first send; a retry that waited for a boundary would add
    // another.
    EXPECT_EQ(clock.Waits(), std::vector<Clock::TimePoint>{boundary});
    EXPECT_EQ(sentAt,
              (std::vector<Clock::TimePoint>{boundary, boundary + 500ms, boundary + 1000ms}));
    const auto sent = SentTo("10.78.0.9");
    ASSERT_EQ(sent.size(), 3u);
    // The sends at 10.000 and 10.500 lie in the same second, the third at 11.000 in the next.
    const std::uint8_t seconds[] = {0x10, 0x10, 0x11};  // BCD
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(Payload(sent[attempt])[7], seconds[attempt]) << "attempt " << attempt;
    }
}

// The workers run one after another and each send costs 7 µs on the clock. The first
// pass's slots all lie on the boundary; the next are spaced by the pace its workers
// kept, in list order, centred on the boundary they aim at. A pass that keeps up
// tries closer slots; one that falls behind moves halfway back to its pace.
TEST_F(IpPassTest, SlotsFollowThePaceOfThePassBeforeCentredOnTheBoundary) {
    constexpr int kCards = 5;
    for (int i = 1; i <= kCards; ++i) {
        AddCard("10.78.0." + std::to_string(i));
        cards.Answer("10.78.0." + std::to_string(i), kAck);
    }
    RunWorkersInTurn();
    RunPass();
    // Spacing tells what the pass just run was given, not what it measured: the pace of the first
    // pass shows only once the second has started.
    EXPECT_EQ(pass->Slots().Spacing(), SendSlots::Duration::zero());
    for (const Started& worker : gStarted) {
        EXPECT_EQ(worker.slot, NextSecond(worker.slot))
            << "before any measure, every slot on the boundary";
    }

    // Leaves only the second pass in the list, so that index i below is card i of that pass.
    gStarted.clear();
    // Starts 300 ms into a second, well clear of the boundary, so that each worker is ready before
    // its slot.
    const Clock::TimePoint start = NextSecond(clock.Now()) + 300ms;
    clock.Set(start);
    RunPass();
    const SendSlots::Duration spacing = 7us;
    EXPECT_EQ(pass->Slots().Spacing(), spacing);
    const Clock::TimePoint boundary = NextSecond(start);
    ASSERT_EQ(gStarted.size(), static_cast<std::size_t>(kCards));
    for (int i = 0; i < kCards; ++i) {
        EXPECT_EQ(gStarted[i].card, store->IdAt(i));
        // With five cards the third lies on the boundary, as kCards / 2 is 2: the slots are at
        // -14, -7, 0, 7 and 14 µs.
        EXPECT_EQ(gStarted[i].slot, boundary + spacing * (i - kCards / 2)) << "card " << i;
    }
    EXPECT_EQ(pass->Status().Succeeded().size(), static_cast<std::size_t>(kCards));

    // The pass before kept its 7 µs slots, so a thirty-second is taken off: 7000 / 32 is 218 in
    // whole nanoseconds, which leaves 6782.
    RunPass();
    EXPECT_EQ(pass->Slots().Spacing(), SendSlots::Duration(6782ns))
        << "kept up: a thirty-second less";
    // At 6782 ns the workers, who need 7000 ns each, fell behind their slots. Half the difference
    // of 218 is 109, and 6782 + 109 is 6891.
    RunPass();
    EXPECT_EQ(pass->Slots().Spacing(), SendSlots::Duration(6891ns)) << "behind: halfway to 7 µs";
}

// A slow pass (each send 40 µs) widens the slots. In the next, the first send is held
// up a millisecond, and the others, behind their slots, leave one after another 7 µs
// apart: that is the pace the machine keeps, and the slots come down towards it.
TEST_F(IpPassTest, TheSpacingComesDownAfterASlowPass) {
    constexpr int kCards = 5;
    for (int i = 1; i <= kCards; ++i) {
        AddCard("10.78.0." + std::to_string(i));
    }
    RunWorkersInTurn();
    std::atomic<int> sends{0};
    std::chrono::microseconds cost{40};
    sockets.SetResponder([&](const FakeSocketApi::Sent& sent) {
        // Sends are numbered from 0 over all passes, so number 5 is the first send of the second
        // pass and the one held up. The cost is read at each send, which lets the test change it
        // between passes.
        clock.Advance(sends++ == kCards ? 1ms : cost);
        return std::vector<FakeSocketApi::Datagram>{{ReplyFrame(kAck), sent.address}};
    });
    RunPass();
    cost = 7us;
    // The first slot is at -80 µs, two spacings of 40 before the boundary. After the millisecond
    // the clock stands at 920 µs, past the last slot at 80 µs, so the other four follow each other
    // without waiting.
    RunPass();
    EXPECT_EQ(pass->Slots().Spacing(), SendSlots::Duration(40us));
    // (40 + 7) / 2 is 23.5 µs. The one long gap must not count as the pace: averaged over the four
    // gaps it would give about 255 µs and widen the slots instead.
    RunPass();
    EXPECT_EQ(pass->Slots().Spacing(), SendSlots::Duration(23500ns)) << "halfway to 7 µs";
}

// A pass in which no port could be opened measures nothing: the spacing stays.
TEST_F(IpPassTest, APassWithoutPortsKeepsTheSpacing) {
    for (const char* address : {"10.78.0.1", "10.78.0.2"}) {
        AddCard(address);
    }
    RunWorkersInTurn();
    RunPass();
    sockets.FailOpen(true);
    RunPass();
    sockets.FailOpen(false);
    RunPass();
    // The first pass measured 7 µs, the second had no ports and the third still gets 7 µs. Had the
    // second counted as keeping up, the spacing would have shrunk to 6782 ns.
    EXPECT_EQ(pass->Slots().Spacing(), SendSlots::Duration(7us));
    EXPECT_EQ(pass->Status().Succeeded().size(), 2u);
}

// Says when a worker becomes ready and where its slot lies, and which sends must follow. Negative
// times are before the boundary.
struct SlotCase {
    const char* name;
    std::chrono::nanoseconds readyAt;  // from the boundary, as are the others
    std::chrono::nanoseconds slot;
    bool answers;  // silent: each attempt waits out its 500 ms
    std::vector<std::chrono::nanoseconds> sentAt;
    std::vector<std::uint8_t> seconds;  // of each body, BCD
};

void PrintTo(const SlotCase& slot, std::ostream* out) {
    *out << slot.name;
}

// Needs no fixture: the worker is called directly, without a pass, a store or a thread.
class WorkerSlotTest : public ::testing::TestWithParam<SlotCase> {};

// One worker on the test's thread: when it sends and which second each body carries.
// The boundary is 13:45:10.
TEST_P(WorkerSlotTest, SendsAtItsSlotOrAtOnceWithTheBoundarysSecond) {
    const SlotCase& slot = GetParam();
    const Clock::TimePoint boundary(std::chrono::seconds(TestClock::kFriday + 1));
    TestClock clock;
    clock.Set(boundary + slot.readyAt);
    FakeSocketApi sockets;
    std::vector<std::chrono::nanoseconds> sentAt;
    sockets.SetResponder([&](const FakeSocketApi::Sent& sent) {
        // Noted before the clock moves on, so this is the moment of sending and not that of the
        // reply.
        sentAt.push_back(clock.Now() - boundary);
        if (!slot.answers) {
            clock.Advance(500ms);
            return std::vector<FakeSocketApi::Datagram>{};
        }
        return std::vector<FakeSocketApi::Datagram>{{ReplyFrame(kAck), sent.address}};
    });
    auto queue = std::make_shared<ResultQueue>(std::function<void()>{});
    auto times = std::make_shared<SendTimes>(2);
    // Entry 0 plays another card that was ready a second before the boundary; the worker under
    // test fills entry 1, and the pace is the gap between the two.
    times->Record(0, boundary - 1s);
    // Sixteen characters hold the longest dotted address, fifteen, and its terminator.
    const std::array<char, 16> address{"10.78.0.9"};
    // The call returns when the worker is done, so its sends and its result can be checked at
    // once. The worker takes over the parameter made here. The null after the index 1 means that
    // there is no neighbour watch, so no send depends on a hardware address.
    CorrectionWorker(new WorkerParam{queue,
                                     42,
                                     address,
                                     &sockets,
                                     &clock,
                                     true,
                                     boundary + slot.slot,
                                     boundary,
                                     times,
                                     1,
                                     nullptr,
                                     {},
                                     nullptr});

    EXPECT_EQ(sentAt, slot.sentAt);
    std::vector<std::uint8_t> seconds;
    for (const auto& sent : sockets.SentDatagrams()) {
        seconds.push_back(Payload(sent)[7]);
    }
    EXPECT_EQ(seconds, slot.seconds);
    // Taken without waiting: the result must be in the queue by the time the worker returns.
    const std::optional<CorrectResult> result = queue->TryTake();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->card, 42u);
    EXPECT_EQ(result->outcome, slot.answers ? kOutcomeSucceeded : kOutcomeFailed);
    // The worker recorded when it was ready to send: its first send, a second after
    // the other entry.
    EXPECT_EQ(times->Pace(), SendSlots::Duration(slot.sentAt.front() + 1s));
}

// A worker ready in time waits for its slot, and one that is late sends at once. A body sent ahead
// of the boundary already carries the new second: at -30 µs the clock still says 13:45:09, yet the
// body says 10. Ready at 1200 ms, the worker sends the second it is then, 11.
INSTANTIATE_TEST_SUITE_P(
    IpPass, WorkerSlotTest,
    ::testing::Values(
        SlotCase{"slot before the boundary", -400ms, -30us, true, {-30us}, {0x10}},
        SlotCase{"slot after the boundary", -400ms, 30us, true, {30us}, {0x10}},
        SlotCase{"ready after its slot, before the boundary", -10us, -30us, true, {-10us}, {0x10}},
        SlotCase{"ready after its slot and the boundary", 1200ms, -30us, true, {1200ms}, {0x11}},
        // Retries go out at once, each with the time of its own sending, never before
        // the boundary's second.
        SlotCase{"silent, slot on the boundary",
                 -400ms,
                 0us,
                 false,
                 {0ms, 500ms, 1000ms},
                 {0x10, 0x10, 0x11}},
        SlotCase{"silent, slot long before the boundary",
                 -800ms,
                 -700ms,
                 false,
                 {-700ms, -200ms, 300ms},
                 {0x10, 0x10, 0x10}}),
    [](const auto& info) { return CaseName(info.param.name); });

// Describes one card by when its hardware address becomes known and how slowly it answers, with
// the sends and the report that must follow.
struct SecondTryCase {
    const char* name;
    // From the boundary on, the PC knows the card's hardware address; none: it has no
    // entry for the card.
    std::optional<std::chrono::milliseconds> knownFrom;
    // How long the card takes to answer each body.
    std::vector<std::chrono::milliseconds> answerAfter;
    // The same bytes answer each body that has an entry in answerAfter; bodies beyond that list
    // meet 500 ms of silence.
    std::vector<std::uint8_t> answer;
    std::vector<std::chrono::nanoseconds> sentAt;  // from the boundary
    std::vector<std::uint8_t> seconds;             // of each body, BCD
    LinkFailure failure;
    // Why the worker had to try in a later second: the address was missing or an answer came late.
    // It is reported even when the card succeeds in the end.
    SecondTry secondTry;
    // How long after its body an answer may come; zero: until its second has passed.
    std::chrono::milliseconds lateAnswer = 100ms;
};

void PrintTo(const SecondTryCase& test, std::ostream* out) {
    *out << test.name;
}

// Calls the worker directly as well, but with a neighbour watch and a limit for late answers,
// which the slot cases go without.
class WorkerSecondTryTest : public ::testing::TestWithParam<SecondTryCase> {};

// One aligned worker, its slot 30 us after the 13:45:10 boundary, with the neighbour
// table looked at whenever it waits: which bodies it sends when, with which second,
// and what it reports.
TEST_P(WorkerSecondTryTest, NoBodyThatMayArriveLateCountsAndNoneWaitsForTheAddress) {
    const SecondTryCase& test = GetParam();
    const Clock::TimePoint boundary(std::chrono::seconds(TestClock::kFriday + 1));
    TestClock clock;
    clock.Set(boundary - 400ms);
    FakeSocketApi sockets;
    // Without a value the fake's neighbour table is left as it is, which stands for a table that
    // cannot be read; the worker must then send as if the address were known.
    if (test.knownFrom) {
        sockets.SetNeighbours([&](std::uint32_t) {
            return clock.Now() >= boundary + *test.knownFrom ? SocketApi::Neighbour::Resolved
                                                             : SocketApi::Neighbour::Unresolved;
        });
    }
    std::vector<std::chrono::nanoseconds> sentAt;
    sockets.SetResponder([&](const FakeSocketApi::Sent& sent) {
        const std::size_t index = sentAt.size();
        sentAt.push_back(clock.Now() - boundary);
        // The clock moves before the reply is handed over, so the worker finds the answer to have
        // taken exactly this long.
        clock.Advance(index < test.answerAfter.size() ? test.answerAfter[index] : 500ms);
        if (index >= test.answerAfter.size()) {
            return std::vector<FakeSocketApi::Datagram>{};
        }
        return std::vector<FakeSocketApi::Datagram>{{ReplyFrame(test.answer), sent.address}};
    });
    const std::array<char, 16> address{"10.77.128.9"};
    auto neighbours = std::make_shared<NeighbourWatch>(
        sockets, clock, std::vector<std::uint32_t>{Address(address.data())});
    // No thread of the watch runs here. The table is looked at each time the worker waits on the
    // clock, which makes the moment it learns the address exact.
    clock.OnWait([&](Clock::TimePoint) { neighbours->Look(); });
    auto queue = std::make_shared<ResultQueue>(std::function<void()>{});
    // No send times are recorded, hence the null and the index 0 after the boundary; only the
    // neighbour watch and the limit for late answers are at work.
    CorrectionWorker(new WorkerParam{queue, 42, address, &sockets, &clock, true, boundary + 30us,
                                     boundary, nullptr, 0, neighbours, test.lateAnswer, nullptr});

    EXPECT_EQ(sentAt, test.sentAt);
    std::vector<std::uint8_t> seconds;
    for (const auto& sent : sockets.SentDatagrams()) {
        seconds.push_back(Payload(sent)[7]);
    }
    EXPECT_EQ(seconds, test.seconds);
    const std::optional<CorrectResult> result = queue->TryTake();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome,
              test.failure == LinkFailure::None ? kOutcomeSucceeded : kOutcomeFailed);
    EXPECT_EQ(result->failure, test.failure);
    EXPECT_EQ(result->secondTry, test.secondTry);
}

// An answer after exactly 100 ms still counts, one after 150 ms does not, and the next body goes
// out at the slot of the following second with that second's time. An address learnt 500 ms after
// the boundary moves the first body to 1 s + 30 µs. After silence the retry follows at once, hence
// 1 s + 500 ms + 30 µs. Three bodies are the limit, and a refusal stands however late it is.
INSTANTIATE_TEST_SUITE_P(IpPass, WorkerSecondTryTest,
                         ::testing::Values(SecondTryCase{"address known, answer at once",
                                                         0ms,
                                                         {1ms},
                                                         kAck,
                                                         {30us},
                                                         {0x10},
                                                         LinkFailure::None,
                                                         SecondTry::None},
                                           SecondTryCase{"neighbour table unreadable",
                                                         std::nullopt,
                                                         {1ms},
                                                         kAck,
                                                         {30us},
                                                         {0x10},
                                                         LinkFailure::None,
                                                         SecondTry::None},
                                           SecondTryCase{"address found after the boundary",
                                                         500ms,
                                                         {1ms},
                                                         kAck,
                                                         {1s + 30us},
                                                         {0x11},
                                                         LinkFailure::None,
                                                         SecondTry::Unresolved},
                                           SecondTryCase{"address found in the second after",
                                                         1500ms,
                                                         {1ms},
                                                         kAck,
                                                         {2s + 30us},
                                                         {0x12},
                                                         LinkFailure::None,
                                                         SecondTry::Unresolved},
                                           SecondTryCase{"address never found: nothing is sent",
                                                         1h,
                                                         {1ms},
                                                         kAck,
                                                         {},
                                                         {},
                                                         LinkFailure::Unresolved,
                                                         SecondTry::Unresolved},
                                           SecondTryCase{"answer just in time",
                                                         0ms,
                                                         {100ms},
                                                         kAck,
                                                         {30us},
                                                         {0x10},
                                                         LinkFailure::None,
                                                         SecondTry::None},
                                           SecondTryCase{"a late answer, then one in time",
                                                         0ms,
                                                         {150ms, 1ms},
                                                         kAck,
                                                         {30us, 1s + 30us},
                                                         {0x10, 0x11},
                                                         LinkFailure::None,
                                                         SecondTry::LateAnswer},
                                           SecondTryCase{"every answer late",
                                                         0ms,
                                                         {150ms, 150ms, 150ms},
                                                         kAck,
                                                         {30us, 1s + 30us, 2s + 30us},
                                                         {0x10, 0x11, 0x12},
                                                         LinkFailure::LateAnswer,
                                                         SecondTry::LateAnswer},
                                           SecondTryCase{"a late answer, then silence",
                                                         0ms,
                                                         {150ms},
                                                         kAck,
                                                         {30us, 1s + 30us, 1s + 500ms + 30us},
                                                         {0x10, 0x11, 0x11},
                                                         LinkFailure::NoReply,
                                                         SecondTry::LateAnswer},
                                           SecondTryCase{"a late refusal is a refusal",
                                                         0ms,
                                                         {150ms},
                                                         {0x07, 0x01},
                                                         {30us},
                                                         {0x10},
                                                         LinkFailure::Refused,
                                                         SecondTry::None}),
                         [](const auto& info) { return CaseName(info.param.name); });

// The watch asks for every card's hardware address as an aligned pass starts, in list
// order, so that the answers are in by the slots; an unaligned pass sends at once and
// asks for none.
TEST_F(IpPassTest, AnAlignedPassAsksForEveryCardsAddressAtItsStart) {
    AddCard("10.77.128.1");
    AddCard("10.77.128.2");
    AddCard("10.78.0.1");
    cards.Answer("10.77.128.1", kAck);
    cards.Answer("10.77.128.2", kAck);
    cards.Answer("10.78.0.1", kAck);
    RunPass();
    std::vector<std::uint32_t> solicited;
    // The watch asks apart from the workers, so the pass may be over before the last question is
    // out. Waits up to a second, 200 steps of 5 ms.
    for (int i = 0; i < 200 && solicited.size() < 3; ++i) {
        std::this_thread::sleep_for(5ms);
        solicited = sockets.Solicited();
    }
    EXPECT_EQ(solicited, (std::vector<std::uint32_t>{Address("10.77.128.1"), Address("10.77.128.2"),
                                                     Address("10.78.0.1")}));

    WaitForWorkers();
    pass->SetAligned(false);
    RunPass();
    // Still the three questions of the first pass: the unaligned one added none.
    EXPECT_EQ(sockets.Solicited().size(), 3u);
    EXPECT_EQ(pass->Status().Succeeded().size(), 3u);
}

TEST_F(IpPassTest, UnalignedPassSendsAtOnce) {
    AddCard("10.78.0.1");
    cards.Answer("10.78.0.1", kAck);
    // At 13:45:09.400 an aligned pass would wait 600 ms; this one must send with the second it is
    // in, 0x09.
    clock.Set(Clock::TimePoint(std::chrono::seconds(TestClock::kFriday)) + 400ms);
    pass->SetAligned(false);
    RunPass();
    EXPECT_TRUE(clock.Waits().empty());
    ASSERT_EQ(SentTo("10.78.0.1").size(), 1u);
    EXPECT_EQ(Payload(SentTo("10.78.0.1")[0])[7], 0x09);
}

// The clock of a pass whose workers tell, when they wait for their slots, on how many
// processors they may run.
class ProcessorsAtWait : public TestClock {
public:
    void WaitUntil(TimePoint when) const override {
        // Asked by the worker's own thread at the start of its wait, so this is the mask it will
        // wake with, not the one it was started with.
        cpu_set_t allowed;
        pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed);
        {
            // The lock covers only the list and is gone before the wait, so that one waiting
            // worker does not hold up the others.
            std::lock_guard lock(m_mutex);
            m_counts.push_back(CPU_COUNT(&allowed));
        }
        TestClock::WaitUntil(when);
    }
    std::vector<int> Counts() const {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }

private:
    // Mutable because WaitUntil is const in the clock's interface but has to note each call.
    mutable std::mutex m_mutex;
    mutable std::vector<int> m_counts;
};

// Each aligned worker is started on one of the processors the pass's thread may use,
// slot by slot in turn, so that the timers of neighbouring slots are on different
// ones; it waits for its slot free to wake on any of them. An unaligned pass binds
// none.
TEST_F(IpPassTest, AlignedWorkersStartOnTheProcessorsInTurn) {
    // Kept to give the thread its full mask back at the end; the later tests run on the same
    // thread.
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    // The first two processors this thread may use, which need not be 0 and 1.
    std::vector<int> two;
    for (int processor = 0; processor < CPU_SETSIZE && two.size() < 2; ++processor) {
        if (CPU_ISSET(processor, &before)) {
            two.push_back(processor);
        }
    }
    if (two.size() < 2) {
        GTEST_SKIP() << "one processor only";
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    CPU_SET(two[0], &allowed);
    CPU_SET(two[1], &allowed);
    // The pass hands out the processors of the thread that starts it, so narrowing this thread to
    // two makes the turn predictable: three cards get first, second, first.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
    for (const char* address : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        AddCard(address);
        cards.Answer(address, kAck);
    }
    ProcessorsAtWait waitingClock;
    pass = std::make_unique<IpPass>(*store, std::function<void()>{}, sockets, waitingClock,
                                    CountedStart);
    RunPass();
    pass->SetAligned(false);
    RunPass();
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);

    std::vector<int> processors;
    for (const Started& worker : gStarted) {
        processors.push_back(worker.processor);
    }
    // The last three are the unaligned pass, whose workers come without a binding to a single
    // processor.
    EXPECT_EQ(processors, (std::vector<int>{two[0], two[1], two[0], -1, -1, -1}));
    // Each aligned worker was started bound to one processor but may use both when it waits, so
    // the binding is widened in between.
    EXPECT_EQ(waitingClock.Counts(), (std::vector<int>{2, 2, 2})) << "only the aligned wait";
}

// A long card list takes a while to start: its workers aim at a boundary far enough
// ahead that the last of them is running by then.
TEST_F(IpPassTest, WorkersOfALongListShareALaterBoundary) {
    constexpr int kCards = 40;
    for (int i = 1; i <= kCards; ++i) {
        AddCard("10.78.0." + std::to_string(i));
    }
    // Leaves only half the time that starting 40 cards is reckoned to take before 13:45:10, so the
    // pass has to aim at 13:45:11.
    const Clock::TimePoint start = Clock::TimePoint(std::chrono::seconds(TestClock::kFriday + 1)) -
                                   IpPass::kStartCostPerCard * (kCards / 2);
    clock.Set(start);
    sockets.SetResponder(
        [](const FakeSocketApi::Sent&) { return std::vector<FakeSocketApi::Datagram>{}; });
    // Not RunPass, since only the waits matter here; the results stay queued until HandleResults
    // takes them at the end.
    pass->StartIpPass();
    WaitForWorkers();
    const auto waits = clock.Waits();
    // One wait for each worker. As this is a first pass, without a measured pace, the slots have
    // no spacing and all waits name the same moment.
    ASSERT_EQ(waits.size(), static_cast<std::size_t>(kCards));
    for (const Clock::TimePoint& wait : waits) {
        EXPECT_EQ(wait, Clock::TimePoint(std::chrono::seconds(TestClock::kFriday + 2)));
    }
    pass->HandleResults();
}

// With no card there is no result to end the pass, so it has to end within StartIpPass, after
// showing its counts once.
TEST_F(IpPassTest, EmptyCardListShowsZerosAndIsOverAtOnce) {
    pass->StartIpPass();
    EXPECT_EQ(counts.seen, std::vector<PassCounts>{Counts(0, 0, 0)});
    EXPECT_FALSE(pass->PassUnderWay());
}

// The answers are held so that the first pass is surely under way at the second start. That start
// must show no counts and send nothing.
TEST_F(IpPassTest, NoSecondPassWhileOneIsUnderWay) {
    AddCard("10.78.0.1");
    cards.Answer("10.78.0.1", kAck);
    cards.Hold();
    pass->StartIpPass();
    pass->StartIpPass();
    EXPECT_EQ(counts.seen.size(), 1u);
    cards.Release();
    WaitForWorkers();
    // Takes what is queued in one go; since the workers have finished, nothing can arrive
    // afterwards.
    pass->HandleResults();
    EXPECT_EQ(SentTo("10.78.0.1").size(), 1u);
    EXPECT_EQ(counts.seen.back(), Counts(0, 1, 0));
}

TEST_F(IpPassTest, RemovingACardDuringThePassKeepsItsResult) {
    for (const char* address : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        AddCard(address);
        cards.Answer(address, kAck);
    }
    // Taken before the removal, because afterwards index 1 belongs to another card.
    const CardId removed = store->IdAt(1);
    cards.Hold();
    pass->StartIpPass();
    // The answers are still held, so the card leaves the store before its result can arrive.
    store->RemoveCard(1);
    AddCard("10.78.0.4");
    cards.Release();
    WaitForWorkers();
    pass->HandleResults();

    EXPECT_FALSE(pass->PassUnderWay());
    ASSERT_EQ(pass->Status().Succeeded().size(), 3u);
    const auto& succeeded = pass->Status().Succeeded();
    auto it = std::find_if(succeeded.begin(), succeeded.end(),
                           [removed](const StatusEntry& e) { return e.id == removed; });
    ASSERT_NE(it, succeeded.end());
    // The address comes from the pass's own entry, as the store no longer has the card. The card
    // added during the pass is not part of it and gets no datagram.
    EXPECT_EQ(it->ipAddress, "10.78.0.2");
    EXPECT_TRUE(SentTo("10.78.0.4").empty());
}

// Stopping automatic correction leaves the workers running; their results still
// count, after the stop.
TEST_F(IpPassTest, StoppingDuringAPassKeepsCountingLateResults) {
    AddCard("10.78.0.1");
    AddCard("10.78.0.2");
    // The second card stays silent, so the counts after the stop must show one success and one
    // failure.
    cards.Answer("10.78.0.1", kAck);
    RecordingTimers timers;
    RecordingEvents events;
    LanCorrections sender(*pass, sockets, clock);
    CorrectionScheduler scheduler(timers, events, sender, clock);
    scheduler.OnModeChange(CorrectionMode::Ip);
    scheduler.OnAutoCorrect("10", 0);
    cards.Hold();
    // Starts the pass, whose workers then hang on the held answers. The same OnAutoCorrect call
    // that switched the correction on now switches it off.
    scheduler.OnIntervalTimer();
    scheduler.OnAutoCorrect("10", 0);
    EXPECT_EQ(events.Count<event::Stopped>(), 1u);
    // A pass left behind by a stop still bars a new one; the attempt is reported as skipped and
    // not queued.
    scheduler.OnTimingTest();
    EXPECT_EQ(events.events.back(), Event(event::Skipped{SkipReason::PassUnderWay}));

    cards.Release();
    WaitForWorkers();
    pass->HandleResults();
    EXPECT_FALSE(pass->PassUnderWay());
    EXPECT_EQ(counts.seen.back(), Counts(0, 1, 1));
}

// Results of workers that outlive the pass's owner and its card store are dropped;
// nothing they hold refers to either.
TEST_F(IpPassTest, DestroyingTheOwnerWhileWorkersRun) {
    for (const char* address : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        AddCard(address);
        cards.Answer(address, kAck);
    }
    // Atomic because the notification could come from a worker's thread.
    std::atomic<int> notified{0};
    pass = std::make_unique<IpPass>(
        *store, [&notified] { ++notified; }, sockets, clock, CountedStart);
    pass->AddObserver(counts);
    cards.Hold();
    pass->StartIpPass();
    // The pass goes before the store it refers to, the same order as in the fixture's own
    // destruction.
    pass.reset();
    store.reset();
    const std::size_t shown = counts.seen.size();
    cards.Release();
    // The workers run to their end without the pass, using only the sockets, the clock and the
    // queue, which are still there.
    WaitForWorkers();

    // Not only are the results dropped, the owner is not notified of them either, since the
    // function might refer to something already destroyed.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(counts.seen.size(), shown);
    EXPECT_EQ(SentTo("10.78.0.3").size(), 1u);
}

TEST_F(IpPassTest, RefusedThreadsAreRetriedSoNoCardIsLost) {
    for (const char* address : {"10.78.0.1", "10.78.0.2", "10.78.0.3"}) {
        AddCard(address);
        cards.Answer(address, kAck);
    }
    // More refusals than cards, so at least one card needs a second or later try whatever the
    // order of the retries.
    gRefusals = 5;
    RunPass();
    EXPECT_EQ(pass->Status().Succeeded().size(), 3u);
}

// Here the refusals outlast the retries. The pass must still get a result for each card, or
// RunPass would wait for one that never comes.
TEST_F(IpPassTest, CardsWithoutAThreadCountAsFailedAndThePassEnds) {
    AddCard("10.78.0.1");
    AddCard("10.78.0.2");
    cards.Answer("10.78.0.1", kAck);
    gRefusals = 1000000;
    RunPass();
    EXPECT_EQ(counts.seen.back(), Counts(0, 0, 2));
    EXPECT_TRUE(sockets.SentDatagrams().empty());
    gRefusals = 0;
}

// Covers the queue alone, on one thread: the notification counts each accepted post, and closing
// is final.
TEST(ResultQueueTest, KeepsArrivalOrderNotifiesEachPostAndDropsAfterClose) {
    int notified = 0;
    ResultQueue queue([&notified] { ++notified; });
    queue.Post({1, kOutcomeFailed});
    queue.Post({2, kOutcomeSucceeded});
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(queue.TryTake()->card, 1u);
    // A wait of zero still hands over a result that is already there.
    EXPECT_EQ(queue.WaitTake(0ms)->card, 2u);
    EXPECT_FALSE(queue.TryTake());

    queue.Post({3, kOutcomeFailed});
    // Closing also throws away what is queued: card 3 was posted and notified before it, yet the
    // next take finds nothing. Card 4 comes too late and is not notified, so the count stays at 3.
    queue.Close();
    queue.Post({4, kOutcomeFailed});
    EXPECT_FALSE(queue.TryTake());
    EXPECT_EQ(notified, 3);
}

// Timer 2 falls due at 12:00:09.400; the broadcast leaves at 12:00:10.000 with the
// time 12:00:10, and the window's thread never waits for it.
TEST(BroadcastTest, LeavesWhenTheClockTurnsTheSecond) {
    SetLanguage(Language::English);
    FakeSocketApi sockets;
    TestClock clock;
    const Clock::TimePoint noon(std::chrono::seconds(1715947200));  // 2024-05-17 12:00:00
    clock.Set(noon + 9400ms);
    // Applies to the whole process, so each broadcast test sets it back to 0 at its end.
    SetLocalIpOverride(Address("10.77.0.1"));
    CardStore store(std::filesystem::temp_directory_path() / "broadcast-unused.ini");
    IpPass pass(store, {}, sockets, clock);
    LanCorrections sender(pass, sockets, clock);
    RecordingTimers timers;
    RecordingEvents events;
    CorrectionScheduler scheduler(timers, events, sender, clock);
    scheduler.OnAutoCorrect("10", 0);
    // Starts the correction, but the clock is 600 ms short of the next second, so a boundary timer
    // is set and nothing is sent yet.
    scheduler.OnIntervalTimer();

    EXPECT_EQ(timers.boundary, 600ms);
    EXPECT_TRUE(sockets.SentDatagrams().empty());
    EXPECT_TRUE(clock.Waits().empty());
    // Plays the timer falling due: the clock is moved to the boundary by hand before the scheduler
    // is called, and the time sent is read at that moment.
    clock.Set(noon + 10s);
    scheduler.OnBoundaryTimer();

    const auto sent = sockets.SentDatagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Payload(sent[0]),
              (std::vector<std::uint8_t>{0x07, 0x20, 0x24, 0x05, 0x17, 0x12, 0x00, 0x10, 0x06}));
    SetLocalIpOverride(0);
}

// SendBroadcastTime does not wait for a boundary: the fresh clock reads 13:45:09 and the body says
// 09.
TEST(BroadcastTest, SendsTheTimeOnceToEveryCardFromPort5005OfThePc) {
    FakeSocketApi sockets;
    TestClock clock;
    SetLocalIpOverride(Address("10.77.0.1"));
    EXPECT_TRUE(SendBroadcastTime(sockets, clock));

    const auto sent = sockets.SentDatagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, Address("255.255.255.255"));
    EXPECT_EQ(sent[0].port, 5005);
    EXPECT_EQ(sent[0].source, Address("10.77.0.1"));
    EXPECT_EQ(Payload(sent[0]),
              (std::vector<std::uint8_t>{0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x09, 0x06}));
    // Unlike the pass's sockets this one is bound to port 5005, and it is closed again after the
    // one datagram.
    const auto socket = sockets.Sockets().at(0);
    EXPECT_TRUE(socket.bound);
    EXPECT_EQ(socket.bindPort, 5005);
    EXPECT_TRUE(socket.closed);

    // If the port cannot be bound, nothing is sent from another one; the call reports the failure
    // instead.
    FakeSocketApi refusing;
    refusing.FailBind(true);
    EXPECT_FALSE(SendBroadcastTime(refusing, clock));
    EXPECT_TRUE(refusing.SentDatagrams().empty());
    SetLocalIpOverride(0);
}

// correct broadcast waits on its own thread for the clock to turn a second and sends
// the time of that new second.
TEST(BroadcastTest, AtTheNextSecondCarriesTheNewSecond) {
    FakeSocketApi sockets;
    TestClock clock;
    // Puts the clock at 13:45:09.400, so that waiting and sending at once would give different
    // seconds in the body.
    clock.Advance(std::chrono::milliseconds(400));
    SetLocalIpOverride(Address("10.77.0.1"));
    SendBroadcastAtNextSecond(sockets, clock);

    ASSERT_EQ(clock.Waits().size(), 1u);
    EXPECT_EQ(clock.Waits()[0], Clock::TimePoint(std::chrono::seconds(TestClock::kFriday + 1)));
    const auto sent = sockets.SentDatagrams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Payload(sent[0]),
              (std::vector<std::uint8_t>{0x07, 0x20, 0x24, 0x05, 0x17, 0x13, 0x45, 0x10, 0x06}));
    SetLocalIpOverride(0);
}

}  // namespace
