// The key buffer shared through the device file, lock-free across processes.
#include "pc98/key_queue.h"

#include <atomic>

namespace {

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free && std::atomic_ref<uint64_t>::is_always_lock_free,
              "the key queue is shared between processes and needs lock-free atomics");

// The stamp that marks slot n % 16 as holding key n.
uint64_t stamp(uint32_t n) { return static_cast<uint64_t>(n) + 1; }

}  // namespace

bool key_queue_put(KeyQueue& q, uint8_t code) {
    std::atomic_ref<uint32_t> claimed(q.claimed), taken(q.taken);
    uint32_t n = claimed.load();
    do {
        if (n - taken.load() >= kKeyQueueLength) return false;
    } while (!claimed.compare_exchange_weak(n, n + 1));
    std::atomic_ref<uint64_t>(q.slots[n % kKeyQueueLength]).store(stamp(n) << 8 | code, std::memory_order_release);
    return true;
}

int key_queue_take(KeyQueue& q) {
    std::atomic_ref<uint32_t> claimed(q.claimed), taken(q.taken);
    uint32_t n = taken.load();
    for (;;) {
        if (n == claimed.load()) return -1;
        const uint64_t slot = std::atomic_ref<uint64_t>(q.slots[n % kKeyQueueLength]).load(std::memory_order_acquire);
        if ((slot >> 8) != stamp(n)) return -1;
        if (taken.compare_exchange_weak(n, n + 1)) return static_cast<int>(slot & 0xFF);
    }
}

void key_queue_flush(KeyQueue& q) {
    std::atomic_ref<uint32_t> claimed(q.claimed), taken(q.taken);
    uint32_t n = taken.load();
    while (!taken.compare_exchange_weak(n, claimed.load())) {
    }
}

int key_queue_count(const KeyQueue& q) {
    // Atomic loads of a read-only mapping (std::atomic_ref needs a writable object).
    const uint32_t taken = __atomic_load_n(&q.taken, __ATOMIC_SEQ_CST);
    const uint32_t claimed = __atomic_load_n(&q.claimed, __ATOMIC_SEQ_CST);
    const uint32_t n = claimed - taken;
    return n > kKeyQueueLength ? kKeyQueueLength : static_cast<int>(n);
}
