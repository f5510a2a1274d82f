// The machine's key buffer: keys in order, sixteen at most, flushes, a writer that
// stopped halfway, and writers in several processes at once.
#include "pc98/key_queue.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(KeyQueue, KeysComeOutInOrderAndASeventeenthIsRefused) {
    KeyQueue q{};
    for (int lap = 0; lap < 3; ++lap) {  // round the slots more than once
        for (int i = 0; i < kKeyQueueLength; ++i) ASSERT_TRUE(key_queue_put(q, static_cast<uint8_t>(lap * 16 + i)));
        EXPECT_FALSE(key_queue_put(q, 99));
        EXPECT_EQ(key_queue_count(q), kKeyQueueLength);
        for (int i = 0; i < kKeyQueueLength; ++i) ASSERT_EQ(key_queue_take(q), lap * 16 + i);
        EXPECT_EQ(key_queue_take(q), -1);
    }
}

TEST(KeyQueue, FlushDropsEverythingAndTheQueueGoesOn) {
    KeyQueue q{};
    for (uint8_t code : {1, 2, 3}) key_queue_put(q, code);
    key_queue_flush(q);
    EXPECT_EQ(key_queue_count(q), 0);
    EXPECT_EQ(key_queue_take(q), -1);
    ASSERT_TRUE(key_queue_put(q, 0));  // code 0 is a key like any other
    EXPECT_EQ(key_queue_take(q), 0);
}

// A writer that stopped between claiming a slot and filling it holds the keys behind
// it back, but never blocks the queue beyond the next flush.
TEST(KeyQueue, ASlotClaimedAndNeverWrittenIsClearedByTheNextFlush) {
    KeyQueue q{};
    ++q.claimed;  // claimed, never written
    ASSERT_TRUE(key_queue_put(q, 'a'));
    EXPECT_EQ(key_queue_take(q), -1);
    key_queue_flush(q);
    ASSERT_TRUE(key_queue_put(q, 'b'));
    EXPECT_EQ(key_queue_take(q), 'b');
}

// Writers in several processes and a reader in another: every key arrives exactly once.
TEST(KeyQueue, WritersInSeveralProcessesLoseAndRepeatNothing) {
    constexpr int kWriters = 4, kKeysEach = 200;
    auto* q = static_cast<KeyQueue*>(mmap(nullptr, sizeof(KeyQueue), PROT_READ | PROT_WRITE,
                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(q, MAP_FAILED);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kKeysEach; ++i)
                while (!key_queue_put(*q, static_cast<uint8_t>(w << 6 | (i & 63)))) usleep(10);
            _exit(0);
        }
        writers.push_back(pid);
    }
    int counts[4][64] = {};
    int taken = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (taken < kWriters * kKeysEach && Clock::now() < end) {
        const int code = key_queue_take(*q);
        if (code < 0) continue;
        ++counts[code >> 6][code & 63];
        ++taken;
    }
    for (pid_t pid : writers) waitpid(pid, nullptr, 0);
    EXPECT_EQ(taken, kWriters * kKeysEach);
    EXPECT_EQ(key_queue_take(*q), -1);
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < 64; ++k) EXPECT_EQ(counts[w][k], kKeysEach / 64 + (k < kKeysEach % 64)) << w << " " << k;
    munmap(q, sizeof(KeyQueue));
}

}  // namespace
