/*
 * Checks that sends are laid out symmetrically around a whole-second boundary and that the costs
 * recorded by workers reduce to one median. The layout test is table-driven: each PlanCase goes
 * through SendSlots::Plan, and the slot times are compared as offsets from the boundary. The cost
 * tests read SendCosts before, during and after recording, and check the per-thread processor
 * clock.
 */
#include "console/SendSlots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/CaseName.h"

namespace {

using namespace std::chrono_literals;

// A whole number of seconds, so a plan's boundary can be expected at exactly this time or one
// second later.
const Clock::TimePoint kSecond(std::chrono::seconds(1715953510));

struct PlanCase {
    const char* name;
    Clock::TimePoint readyBy;
    std::size_t count;
    SendSlots::Duration spacing;
    Clock::TimePoint boundary;
    std::vector<SendSlots::Duration> fromBoundary;  // each slot's offset, in list order
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const PlanCase& plan, std::ostream* out) {
    *out << plan.name;
}

class SendSlotsPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SendSlotsPlanTest, CentredOnTheBoundaryInListOrder) {
    const PlanCase& plan = GetParam();
    const SendSlots slots = SendSlots::Plan(plan.readyBy, plan.count, plan.spacing);
    EXPECT_EQ(slots.Boundary(), plan.boundary);
    std::vector<SendSlots::Duration> fromBoundary;
    for (std::size_t i = 0; i < plan.count; ++i) {
        fromBoundary.push_back(slots.At(i) - slots.Boundary());
    }
    EXPECT_EQ(fromBoundary, plan.fromBoundary);
    // With no workers there is no first slot, and count - 1 would wrap round because count is
    // unsigned.
    if (plan.count > 0) {
        EXPECT_GE(slots.At(0), plan.readyBy);
        EXPECT_EQ(slots.Spread(), slots.At(plan.count - 1) - slots.At(0));
    }
}

// Slots reach half the total spread either side: 5 at 10us span 40us, so the first is at -20us.
// For 4 at 7ns the exact offsets are 10.5ns and 3.5ns; both round toward zero, which leaves 6ns
// between the middle two. A first slot exactly at readyBy still fits, but with only 15us left for
// 20us the whole plan moves one second on.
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

TEST(SendCostsTest, MedianOfTheWorkersThatRecorded) {
    SendCosts costs(5);
    EXPECT_FALSE(costs.Median());
    costs.Record(0, 9us);
    costs.Record(3, 1us);
    costs.Record(4, 400us);  // one slow card does not widen the slots
    // Sorted, the records are 1, 9 and 400us. Workers 1 and 2 have recorded nothing and do not
    // count as zeros.
    EXPECT_EQ(costs.Median(), SendSlots::Duration(9us));
    costs.Record(1, 0us);  // less than the clock resolves
    EXPECT_EQ(costs.Median(), SendSlots::Duration(9us));
}

TEST(SendCostsTest, ThreadCpuTimeCountsTheThreadsWorkNotItsSleep) {
    const SendSlots::Duration start = ThreadCpuTime();
    std::this_thread::sleep_for(20ms);
    EXPECT_LT(ThreadCpuTime() - start, SendSlots::Duration(10ms));
    // Work until the thread has used 1 ms, however much of the processor it gets.
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    // The clock calls are themselves the work; the time limit keeps the loop from hanging if the
    // thread's clock does not advance.
    while (ThreadCpuTime() - start < SendSlots::Duration(1ms) &&
           std::chrono::steady_clock::now() < giveUp) {
    }
    EXPECT_LT(std::chrono::steady_clock::now(), giveUp);
}

TEST(SendCostsTest, WorkersRecordWhileTheCostIsRead) {
    constexpr std::size_t kWorkers = 64;
    SendCosts costs(kWorkers);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&costs, i] { costs.Record(i, 5us); });
    }
    // Each worker records the same value under its own index, so whichever have finished, the
    // median is either empty or 5us.
    for (int i = 0; i < 100; ++i) {
        const auto cost = costs.Median();
        // EXPECT, not ASSERT: returning before the joins would destroy joinable threads and
        // terminate the process.
        EXPECT_TRUE(!cost || *cost == SendSlots::Duration(5us));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(costs.Median(), SendSlots::Duration(5us));
}

}  // namespace
