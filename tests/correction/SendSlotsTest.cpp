/*
 * Checks how sends are laid out around a whole second and how their spacing is learned. The first
 * part hands Plan a ready time, a count and a spacing, and compares the slots with offsets written
 * out by hand. The second records one send time per worker, in one test from many threads at once,
 * and reads the pace back. The last turns a spacing and a pace into the next spacing, the value
 * Plan takes in its turn. The times are constants, so no result depends on when the tests run.
 */
#include "correction/SendSlots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/CaseName.h"

namespace {

using namespace std::chrono_literals;

// Built from whole seconds, so it is itself a boundary; the cases place readyBy a little before
// it.
const Clock::TimePoint kSecond(std::chrono::seconds(1715953510));

struct PlanCase {
    const char* name;
    Clock::TimePoint readyBy;
    std::size_t count;
    SendSlots::Duration spacing;
    Clock::TimePoint boundary;
    std::vector<SendSlots::Duration> fromBoundary;  // each slot's offset, in list order
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of PlanCase.
// Without it a failure prints the struct's raw bytes.
void PrintTo(const PlanCase& plan, std::ostream* out) {
    *out << plan.name;
}

class SendSlotsPlanTest : public ::testing::TestWithParam<PlanCase> {};

// The first slot lies spacing * (count - 1) / 2 before the boundary: for 5 slots 10 µs apart, 20
// µs.
TEST_P(SendSlotsPlanTest, CentredOnTheBoundaryInListOrder) {
    const PlanCase& plan = GetParam();
    const SendSlots slots = SendSlots::Plan(plan.readyBy, plan.count, plan.spacing);
    EXPECT_EQ(slots.Boundary(), plan.boundary);
    std::vector<SendSlots::Duration> fromBoundary;
    for (std::size_t i = 0; i < plan.count; ++i) {
        fromBoundary.push_back(slots.At(i) - slots.Boundary());
    }
    EXPECT_EQ(fromBoundary, plan.fromBoundary);
    // The count is unsigned: with no worker, count - 1 would wrap round to a huge index.
    if (plan.count > 0) {
        EXPECT_GE(slots.At(0), plan.readyBy);
        EXPECT_EQ(slots.Spread(), slots.At(plan.count - 1) - slots.At(0));
    }
}

// At 7 ns the exact offsets are 10.5 and 3.5 ns; both sides drop the half, so the gaps are 7, 6
// and 7 ns. A first slot exactly at readyBy still counts as in time ("just room"), while 5 µs less
// room moves the plan on by a whole second.
INSTANTIATE_TEST_SUITE_P(
    SendSlots, SendSlotsPlanTest,
    ::testing::Values(
        PlanCase{"odd count: the middle slot on the boundary",
                 kSecond - 400ms,
                 5,
                 10us,
                 kSecond,
                 {-20us, -10us, 0us, 10us, 20us}},
        PlanCase{"even count: the boundary between the middle two",
                 kSecond - 400ms,
                 4,
                 10us,
                 kSecond,
                 {-15us, -5us, 5us, 15us}},
        PlanCase{"odd spacing in halves, the same either side",
                 kSecond - 400ms,
                 4,
                 7ns,
                 kSecond,
                 {-10ns, -3ns, 3ns, 10ns}},
        // The first slot would come before readyBy: the next boundary.
        PlanCase{"no room for the first half before the boundary",
                 kSecond - 15us,
                 5,
                 10us,
                 kSecond + 1s,
                 {-20us, -10us, 0us, 10us, 20us}},
        PlanCase{"just room", kSecond - 20us, 5, 10us, kSecond, {-20us, -10us, 0us, 10us, 20us}},
        PlanCase{"not measured yet: every slot on the boundary",
                 kSecond - 400ms,
                 3,
                 0us,
                 kSecond,
                 {0us, 0us, 0us}},
        PlanCase{"one worker", kSecond - 400ms, 1, 10us, kSecond, {0us}},
        PlanCase{"a spread over a second",
                 kSecond - 400ms,
                 3,
                 800ms,
                 kSecond + 1s,
                 {-800ms, 0ms, 800ms}},
        PlanCase{"no worker", kSecond - 400ms, 0, 10us, kSecond, {}}),
    [](const auto& info) { return CaseName(info.param.name); });

TEST(SendTimesTest, PaceOfTheMiddleNineTenthsInOrderOfTime) {
    SendTimes times(41);
    EXPECT_FALSE(times.Pace());
    times.Record(7, kSecond);
    EXPECT_FALSE(times.Pace()) << "one worker has no pace";
    // Forty workers ready 10 µs apart, recorded against list order, and one a second
    // late: the late one does not set the pace.
    for (std::size_t i = 0; i < 40; ++i) {
        // Worker 7 is recorded a second time here, and its new time must stand in place of the
        // first. The cast keeps the duration arithmetic signed.
        times.Record(i, kSecond + 10us * static_cast<int>(39 - i));
    }
    times.Record(40, kSecond + 1s);
    EXPECT_EQ(times.Pace(), SendSlots::Duration(10us));
}

// Twenty sends 10 µs apart, a stall of 5 ms, twenty more: the pace is that of the
// sends, not of the stall.
TEST(SendTimesTest, AStallDoesNotSetThePace) {
    SendTimes times(40);
    for (std::size_t i = 0; i < 40; ++i) {
        // A plain mean would fail here: 39 gaps over 5390 µs give about 138 µs.
        times.Record(i, kSecond + 10us * static_cast<int>(i) + (i >= 20 ? 5ms : 0ms));
    }
    EXPECT_EQ(times.Pace(), SendSlots::Duration(10us));
}

TEST(SendTimesTest, WorkersRecordWhileThePaceIsRead) {
    constexpr std::size_t kWorkers = 64;
    SendTimes times(kWorkers);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < kWorkers; ++i) {
        // The index is captured by value, since the loop goes on changing it while the thread
        // runs.
        workers.emplace_back([&times, i] { times.Record(i, kSecond + 5us * static_cast<int>(i)); });
    }
    // Whatever part of the workers has recorded so far, their times are distinct multiples of 5
    // µs, so no gap is smaller. The check must not be an ASSERT: returning with unjoined threads
    // would end the whole program.
    for (int i = 0; i < 100; ++i) {
        const auto pace = times.Pace();
        EXPECT_TRUE(!pace || *pace >= SendSlots::Duration(5us));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(times.Pace(), SendSlots::Duration(5us));
}

struct SpacingCase {
    const char* name;
    SendSlots::Duration spacing;
    std::optional<SendSlots::Duration> pace;
    std::size_t count;
    SendSlots::Duration next;
};

void PrintTo(const SpacingCase& spacing, std::ostream* out) {
    *out << spacing.name;
}

class NextSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

// The count matters because it caps the spacing: 10000 slots within one second leave 100 µs for
// each.
TEST_P(NextSpacingTest, FromTheSpacingAndThePaceKept) {
    const SpacingCase& spacing = GetParam();
    EXPECT_EQ(SendTimes::NextSpacing(spacing.spacing, spacing.pace, spacing.count), spacing.next);
}

// With a spacing of 32 µs the tolerance is 1 µs: paces of 31 to 33 µs give 31. Outside it the
// result is the midpoint, (32 + 34) / 2 = 33 or (32 + 16) / 2 = 24. A spacing of zero has nothing
// to average with and takes the pace whole, still under the cap.
INSTANTIATE_TEST_SUITE_P(
    SendTimes, NextSpacingTest,
    ::testing::Values(
        SpacingCase{"nothing measured: the spacing stays", 7us, std::nullopt, 10, 7us},
        SpacingCase{"the first pace measured is taken", 0us, 9us, 10, 9us},
        SpacingCase{"kept up: a thirty-second closer", 32us, 32us, 10, 31us},
        SpacingCase{"a thirty-second behind counts as kept up", 32us, 33us, 10, 31us},
        SpacingCase{"more behind: halfway to the pace", 32us, 34us, 10, 33us},
        SpacingCase{"a thirty-second ahead counts as kept up", 32us, 31us, 10, 31us},
        SpacingCase{"sends faster than the slots: halfway down", 32us, 16us, 10, 24us},
        SpacingCase{"never spread over a second", 0us, 500us, 10000, 100us},
        SpacingCase{"a longer list narrows the slots kept", 1ms, std::nullopt, 10000, 100us}),
    [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
