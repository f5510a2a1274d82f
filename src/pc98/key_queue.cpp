// The key buffer shared through the device file, lock-free across processes. The
// counters and slots live in shared memory, so they are worked on with the compiler's
// atomic operations on plain integers.
#include "pc98/key_queue.h"

namespace {

static_assert(__atomic_always_lock_free(sizeof(uint32_t), nullptr) && __atomic_always_lock_free(sizeof(uint64_t), nullptr),
              "the key queue is shared between processes and needs lock-free atomics");

// The stamp that marks slot n % 16 as holding key n.
uint64_t stamp(uint32_t n) { return static_cast<uint64_t>(n) + 1; }

uint32_t load(const uint32_t& counter) { return __atomic_load_n(&counter, __ATOMIC_SEQ_CST); }

// Moves the counter from `expected` to `desired` unless another program moved it first;
// `expected` then holds its value.
bool swap_if(uint32_t& counter, uint32_t& expected, uint32_t desired) {
    return __atomic_compare_exchange_n(&counter, &expected, desired, true, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

}  // namespace

bool key_queue_put(KeyQueue& q, uint8_t code) {
    uint32_t n = load(q.claimed);
    do {
        if (n - load(q.taken) >= kKeyQueueLength) return false;
    } while (!swap_if(q.claimed, n, n + 1));
    __atomic_store_n(&q.slots[n % kKeyQueueLength], stamp(n) << 8 | code, __ATOMIC_RELEASE);
    return true;
}

int key_queue_take(KeyQueue& q) {
    uint32_t n = load(q.taken);
    for (;;) {
        if (n == load(q.claimed)) return -1;
        const uint64_t slot = __atomic_load_n(&q.slots[n % kKeyQueueLength], __ATOMIC_ACQUIRE);
        if ((slot >> 8) != stamp(n)) return -1;
        if (swap_if(q.taken, n, n + 1)) return static_cast<int>(slot & 0xFF);
    }
}

void key_queue_flush(KeyQueue& q) {
    uint32_t n = load(q.taken);
    while (!swap_if(q.taken, n, load(q.claimed))) {
    }
}

int key_queue_count(const KeyQueue& q) {
    const uint32_t n = load(q.claimed) - load(q.taken);
    return n > kKeyQueueLength ? kKeyQueueLength : static_cast<int>(n);
}

void key_waiter_claim(uint32_t& waiter, uint32_t pid) { __atomic_store_n(&waiter, pid, __ATOMIC_SEQ_CST); }

void key_waiter_claim_if_free(uint32_t& waiter, uint32_t pid) {
    uint32_t none = 0;
    __atomic_compare_exchange_n(&waiter, &none, pid, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

void key_wait_begun(uint32_t& waits) { __atomic_fetch_add(&waits, 1u, __ATOMIC_SEQ_CST); }

void key_waiter_release(uint32_t& waiter, uint32_t pid) {
    __atomic_compare_exchange_n(&waiter, &pid, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
