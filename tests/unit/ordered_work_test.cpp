// The ordered work queue: items taken in order whatever order their work ends in, no more
// than `jobs` worked on at once nor `window` in flight, no two of those in one slot, and
// nothing begun once a take stops.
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
    size_t window;
    size_t count;
    size_t stop_after;  // the item whose take stops the run; count or more for none
};

const QueueCase kQueues[] = {
    {.name = "one job", .jobs = 1, .window = 1, .count = 20, .stop_after = 99},
    {.name = "four jobs", .jobs = 4, .window = 4, .count = 200, .stop_after = 999},
    {.name = "four jobs in a wider window", .jobs = 4, .window = 16, .count = 200, .stop_after = 999},
    {.name = "a window narrower than the jobs", .jobs = 4, .window = 2, .count = 50, .stop_after = 999},
    {.name = "more jobs than items", .jobs = 8, .window = 32, .count = 3, .stop_after = 99},
    {.name = "no items", .jobs = 4, .window = 16, .count = 0, .stop_after = 99},
    {.name = "stopped by a take", .jobs = 4, .window = 16, .count = 200, .stop_after = 10},
    {.name = "stopped by the first take", .jobs = 6, .window = 6, .count = 50, .stop_after = 0},
    {.name = "stopped with one job", .jobs = 1, .window = 4, .count = 20, .stop_after = 5},
};

class OrderedWork : public testing::TestWithParam<QueueCase> {};

TEST_P(OrderedWork, TakesInOrderWithinTheWindow) {
    const QueueCase& c = GetParam();
    const size_t window = std::max<size_t>(c.window, c.jobs);
    std::vector<std::atomic<bool>> busy(window);  // by slot, from its work's beginning to its take
    std::atomic<size_t> working{0}, most_working{0}, in_flight{0}, most_in_flight{0};
    std::atomic<bool> slot_shared{false};
    std::vector<size_t> results(window), taken;
    std::mutex begun_lock;
    std::vector<size_t> begun;
    run_in_order(
        c.count, c.jobs, c.window,
        [&](size_t item, size_t slot) {
            ASSERT_LT(slot, window);
            if (busy[slot].exchange(true)) slot_shared = true;
            const size_t flying = ++in_flight, now = ++working;
            for (size_t most = most_in_flight; flying > most && !most_in_flight.compare_exchange_weak(most, flying);) {
            }
            for (size_t most = most_working; now > most && !most_working.compare_exchange_weak(most, now);) {
            }
            {
                std::lock_guard<std::mutex> held(begun_lock);
                begun.push_back(item);
            }
            std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 5 * 200));  // ends out of order
            results[slot] = item * 3;
            --working;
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
    EXPECT_LE(most_working.load(), c.jobs);
    EXPECT_LE(most_in_flight.load(), window);
    EXPECT_FALSE(slot_shared.load());
    for (size_t item : begun) EXPECT_LT(item, expected + window) << "begun after the take that stopped the run";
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
