// The ordered work queue: items taken in order whatever order their work ends in, no more
// than `jobs` in flight, no two of those in one slot, and nothing begun once a take stops.
#include "ordered_work/ordered_work.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct QueueCase {
    const char* name;
    unsigned jobs;
    size_t count;
    size_t stop_after;  // the item whose take stops the run; count or more for none
};

const QueueCase kQueues[] = {
    {.name = "one job", .jobs = 1, .count = 20, .stop_after = 99},
    {.name = "four jobs", .jobs = 4, .count = 200, .stop_after = 999},
    {.name = "more jobs than items", .jobs = 8, .count = 3, .stop_after = 99},
    {.name = "no items", .jobs = 4, .count = 0, .stop_after = 99},
    {.name = "stopped by a take", .jobs = 4, .count = 200, .stop_after = 10},
    {.name = "stopped by the first take", .jobs = 6, .count = 50, .stop_after = 0},
    {.name = "stopped with one job", .jobs = 1, .count = 20, .stop_after = 5},
};

class OrderedWork : public testing::TestWithParam<QueueCase> {};

TEST_P(OrderedWork, TakesInOrderWithinTheWindow) {
    const QueueCase& c = GetParam();
    std::vector<std::atomic<bool>> busy(c.jobs);  // by slot
    std::atomic<size_t> in_flight{0}, most_in_flight{0};
    std::atomic<bool> slot_shared{false};
    std::vector<size_t> results(c.jobs), taken;
    std::mutex begun_lock;
    std::vector<size_t> begun;
    run_in_order(
        c.count, c.jobs,
        [&](size_t item, size_t slot) {
            ASSERT_LT(slot, c.jobs);
            if (busy[slot].exchange(true)) slot_shared = true;
            const size_t now = ++in_flight;
            for (size_t most = most_in_flight; now > most && !most_in_flight.compare_exchange_weak(most, now);) {
            }
            {
                std::lock_guard<std::mutex> held(begun_lock);
                begun.push_back(item);
            }
            std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 5 * 200));  // ends out of order
            results[slot] = item * 3;
        },
        [&](size_t item, size_t slot) {
            EXPECT_EQ(results[slot], item * 3);
            taken.push_back(item);
            busy[slot] = false;
            --in_flight;
            return item != c.stop_after;
        });
    const size_t expected = std::min(c.count, c.stop_after + 1);
    ASSERT_EQ(taken.size(), expected);
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
    EXPECT_LE(most_in_flight.load(), c.jobs);
    EXPECT_FALSE(slot_shared.load());
    for (size_t item : begun) EXPECT_LT(item, expected + c.jobs) << "begun after the take that stopped the run";
    if (c.stop_after >= c.count) {
        EXPECT_EQ(begun.size(), c.count);
    }
}

INSTANTIATE_TEST_SUITE_P(Queues, OrderedWork, testing::ValuesIn(kQueues), RowName());

TEST(UsableCores, AtLeastOneAndNoMoreThanTheMachineHas) {
    const unsigned cores = usable_cores();
    EXPECT_GE(cores, 1u);
    const unsigned machine = std::thread::hardware_concurrency();
    if (machine > 0) {
        EXPECT_LE(cores, machine);
    }
}

}  // namespace
