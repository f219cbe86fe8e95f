/*
 * Checks the search that asks address ranges card by card, from reading the ranges as text to the
 * outcome. The parsing tests compare the bounds, or the exact message for a refused text. The
 * search tests run SearchRanges against a fake socket layer, whose responder decides per query
 * what comes back, and then compare the queries sent with the answers counted. Addresses are
 * 32-bit numbers in host order throughout, so consecutive addresses are consecutive numbers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discovery/AddressRange.h"
#include "discovery/RangeSearch.h"
#include "link/Frame.h"
#include "tests/support/FakeSocketApi.h"

namespace {

struct RangeCase {
    const char* name;
    const char* text;
    std::optional<std::pair<std::string, std::string>> range;  // first, last; none: refused
};

// The inverse of Host below: 0x0A4E0001 gives 10.78.0.1.
std::string Dotted(std::uint32_t host) {
    return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 0xFF) + "." +
           std::to_string((host >> 8) & 0xFF) + "." + std::to_string(host & 0xFF);
}

class AddressRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(AddressRangeTest, ReadsNetworksAndSpans) {
    const RangeCase& c = GetParam();
    std::string problem;
    const std::optional<AddressRange> range = ParseAddressRange(c.text, problem);
    // Fatal, because the branch below reads the expected range whenever the parsed one is there.
    ASSERT_EQ(range.has_value(), c.range.has_value()) << problem;
    if (range) {
        EXPECT_EQ(Dotted(range->first), c.range->first);
        EXPECT_EQ(Dotted(range->last), c.range->second);
    } else {
        // Each refused form gets the same message, with the text quoted as it was given.
        EXPECT_EQ(problem,
                  "\"" + std::string(c.text) + "\" is no address range (A.B.C.D/N or FIRST-LAST)");
    }
}

using Span = std::pair<std::string, std::string>;
INSTANTIATE_TEST_SUITE_P(
    Forms, AddressRangeTest,
    testing::Values(
        // A network's hosts, without its own and its broadcast address.
        RangeCase{"Slash22", "10.78.4.0/22", Span{"10.78.4.1", "10.78.7.254"}},
        RangeCase{"HostBitsIgnored", "10.78.5.77/22", Span{"10.78.4.1", "10.78.7.254"}},
        RangeCase{"Slash31BothHosts", "10.0.0.4/31", Span{"10.0.0.4", "10.0.0.5"}},
        RangeCase{"Slash32OneHost", "10.0.0.5/32", Span{"10.0.0.5", "10.0.0.5"}},
        RangeCase{"Span", "10.0.0.250-10.0.1.3", Span{"10.0.0.250", "10.0.1.3"}},
        RangeCase{"SpanOfOne", "10.0.0.9-10.0.0.9", Span{"10.0.0.9", "10.0.0.9"}},
        RangeCase{"SpanBackwards", "10.0.0.3-10.0.0.1", std::nullopt},
        RangeCase{"PrefixTooLong", "10.0.0.0/33", std::nullopt},
        RangeCase{"NoPrefix", "10.0.0.0/", std::nullopt},
        RangeCase{"PrefixNotANumber", "10.0.0.0/2x", std::nullopt},
        RangeCase{"BadAddress", "10.0.0.256/24", std::nullopt},
        RangeCase{"OneAddress", "10.0.0.1", std::nullopt}),
    [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST(AddressRangesTest, AtMostASixteenInAll) {
    std::string problem;
    const auto sixteen = ParseAddressRanges({"10.0.0.0/16"}, problem);
    ASSERT_TRUE(sixteen) << problem;
    EXPECT_EQ((*sixteen)[0].Size(), 65534u);
    // One string may hold several ranges, parted by commas, spaces or both.
    const auto asWritten =
        ParseAddressRanges({"10.0.0.0/24, 10.0.1.1-10.0.1.3  10.0.2.9/32"}, problem);
    ASSERT_TRUE(asWritten) << problem;
    EXPECT_EQ(asWritten->size(), 3u);
    // The limit applies to the sum over the list: 65534 + 3 = 65537, one too many, though either
    // range alone would pass.
    EXPECT_FALSE(ParseAddressRanges({"10.0.0.0/16", "10.1.0.1-10.1.0.3"}, problem));
    EXPECT_EQ(problem, "the ranges hold 65537 addresses; a search asks at most 65536");
    // The largest network there is: 2^32 - 2 addresses, reported without wrapping.
    EXPECT_FALSE(ParseAddressRanges({"0.0.0.0/0"}, problem));
    EXPECT_EQ(problem, "the ranges hold 4294967294 addresses; a search asks at most 65536");
}

std::uint32_t Host(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    // Widened before shifting: a uint8_t would be promoted to a signed int, which a first byte of
    // 128 or more would overflow at 24 bits.
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

// A card's sound answer to the query, reporting the address it has.
std::vector<std::uint8_t> QueryAnswer(std::uint32_t host) {
    // The card's information starts after the first two bytes, with the IP address at offset 15 in
    // it, high byte first.
    std::uint8_t payload[41] = {0x01, 0x00};
    payload[2 + 15] = static_cast<std::uint8_t>(host >> 24);
    payload[2 + 16] = static_cast<std::uint8_t>(host >> 16);
    payload[2 + 17] = static_cast<std::uint8_t>(host >> 8);
    payload[2 + 18] = static_cast<std::uint8_t>(host);
    FrameBuffer frame{};
    const int length = BuildFrame(frame, payload, sizeof payload, kUdpCardAddress, kPcAddress);
    // The buffer is larger than the frame may be, so just the length BuildFrame returned is sent.
    return {frame.begin(), frame.begin() + length};
}

// Cards 10.78.0.1 to .6: .2 answers, .3 answers each query twice, .5 only its second
// query, and .6 from another port; .4 is the PC's own and never asked. Every address
// is asked once, the silent ones once more, and each card that answered counts once;
// .3 is a clash, .5 (one answer to each of two queries) is not.
TEST(RangeSearchTest, AsksEachAddressOnceAndTheSilentOnceMore) {
    FakeSocketApi sockets;
    std::map<std::uint32_t, int> asked;
    sockets.SetResponder([&](const FakeSocketApi::Sent& sent) {
        const std::uint32_t to = HostOrder(sent.address);
        // Counts from 1, as a new map entry starts at zero; .5 needs this to stay silent the first
        // time.
        const int times = ++asked[to];
        std::vector<FakeSocketApi::Datagram> answers;
        const FakeSocketApi::Datagram answer{QueryAnswer(to), sent.address, 5005};
        if (to == Host(10, 78, 0, 2) || (to == Host(10, 78, 0, 5) && times == 2)) {
            answers.push_back(answer);
        } else if (to == Host(10, 78, 0, 3)) {
            answers = {answer, answer};
        } else if (to == Host(10, 78, 0, 6)) {
            // Sound but for its source port, 6000 in place of 5005. It must not count as an
            // answer, so .6 is asked again like a silent address.
            answers.push_back({QueryAnswer(to), sent.address, 6000});
        }
        return answers;
    });
    RangeSearchPlan plan;
    // Both ends belong to the range: .1 and .6 are asked.
    plan.ranges = {{Host(10, 78, 0, 1), Host(10, 78, 0, 6)}};
    plan.skip = {Host(10, 78, 0, 4)};
    plan.rate = kMaxSearchRate;
    // Short waits keep the test quick; the fake's answers need no time to travel.
    plan.retryAfter = std::chrono::milliseconds(20);
    plan.lastWait = std::chrono::milliseconds(20);
    std::vector<std::uint64_t> progress;
    plan.progress = [&](std::uint64_t done, std::uint64_t total, std::size_t) {
        // Progress is measured in addresses, six less the skipped one, and not in queries, so
        // asking again does not raise the total.
        EXPECT_EQ(total, 5u);
        progress.push_back(done);
    };

    const RangeSearchOutcome outcome = SearchRanges(sockets, plan);
    ASSERT_TRUE(outcome.opened);
    EXPECT_EQ(asked, (std::map<std::uint32_t, int>{{Host(10, 78, 0, 1), 2},
                                                   {Host(10, 78, 0, 2), 1},
                                                   {Host(10, 78, 0, 3), 1},
                                                   {Host(10, 78, 0, 5), 2},
                                                   {Host(10, 78, 0, 6), 2}}));
    std::vector<std::string> answered;
    for (const RangeAnswer& answer : outcome.answers) {
        // Two answers to one query: two cards share the address.
        EXPECT_EQ(answer.clash, answer.from == Host(10, 78, 0, 3)) << Dotted(answer.from);
        answered.push_back(Dotted(answer.from));
        // The address inside the answer must belong to the same card as the address it came from.
        EXPECT_EQ(answer.info.IpAddress()[3], answer.from & 0xFF);
    }
    EXPECT_EQ(answered, (std::vector<std::string>{"10.78.0.2", "10.78.0.3", "10.78.0.5"}));
    EXPECT_EQ(outcome.asked, 5u);
    // Five first queries and three repeats, to .1, .5 and .6.
    EXPECT_EQ(outcome.queries, 8u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 5u);
    // Every query went to the cards' port, from a socket of its own port.
    for (const FakeSocketApi::Sent& sent : sockets.SentDatagrams()) {
        EXPECT_EQ(sent.port, 5005);
    }
    ASSERT_EQ(sockets.Sockets().size(), 1u);
    // Port 0 leaves the choice of a free port to the system.
    EXPECT_EQ(sockets.Sockets()[0].bindPort, 0);
    EXPECT_TRUE(sockets.Sockets()[0].closed);
}

TEST(RangeSearchTest, ARaisedStopEndsTheSearchWithinASlice) {
    FakeSocketApi sockets;
    RangeSearchPlan plan;
    // 4,094 addresses at 1,000 a second: four seconds unstopped.
    plan.ranges = {{Host(10, 78, 0, 1), Host(10, 78, 15, 254)}};
    plan.rate = 1000;
    // The plan holds a pointer to this flag, so the flag must live until SearchRanges returns.
    std::atomic<bool> stop{false};
    plan.stop = &stop;
    // The first progress report raises the stop, from within the search itself. At 1,000 a second,
    // fewer than 100 addresses asked means that it took effect within about a tenth of a second.
    plan.progress = [&](std::uint64_t, std::uint64_t, std::size_t) { stop = true; };

    const RangeSearchOutcome outcome = SearchRanges(sockets, plan);
    ASSERT_TRUE(outcome.opened);
    EXPECT_LT(outcome.asked, 100u);
    ASSERT_EQ(sockets.Sockets().size(), 1u);
    EXPECT_TRUE(sockets.Sockets()[0].closed);
}

TEST(RangeSearchTest, ASocketThatDoesNotOpenIsSaid) {
    FakeSocketApi sockets;
    sockets.FailOpen(true);
    RangeSearchPlan plan;
    plan.ranges = {{Host(10, 78, 0, 1), Host(10, 78, 0, 2)}};
    const RangeSearchOutcome outcome = SearchRanges(sockets, plan);
    // The outcome tells this apart from a search that ran and found no card, where opened is true
    // and the answers are empty.
    EXPECT_FALSE(outcome.opened);
    EXPECT_TRUE(sockets.SentDatagrams().empty());
}

}  // namespace
