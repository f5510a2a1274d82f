// The machine's key buffer: 16 key codes typed on its keyboard, waiting to be read.
//
// Several programs share it through the device file: viewers and scripts put keys in,
// the loader takes them out. Every operation is lock-free on the two counters, so a
// program that stops at any point never blocks the others:
//   claimed  slots handed out to writers so far; a writer claims one, then fills it
//   taken    keys read (or dropped by a flush) so far
// Slot (n mod 16) holds key n as (n + 1) << 8 | code once it is written; a slot whose
// stamp is not n + 1 has not been written yet, and the key counts as not there.
#pragma once

#include <cstdint>

inline constexpr int kKeyQueueLength = 16;

struct KeyQueue {
    uint32_t taken;
    uint32_t claimed;
    uint64_t slots[kKeyQueueLength];
};

// Puts a key code at the end of the queue; false when 16 keys are already waiting.
bool key_queue_put(KeyQueue& q, uint8_t code);
// Takes the first waiting key's code; -1 when none is waiting.
int key_queue_take(KeyQueue& q);
// Drops every waiting key.
void key_queue_flush(KeyQueue& q);
// How many keys are waiting (written or still being written).
int key_queue_count(const KeyQueue& q);

// The device's word that names the program waiting for a key: its process id, 0 for none.
// Several programs may wait at once; each names itself, and only the program named clears it.
// Names `pid` as waiting.
void key_waiter_claim(uint32_t& waiter, uint32_t pid);
// Names `pid` again if no program is named now (another waiter ended and cleared its mark).
void key_waiter_claim_if_free(uint32_t& waiter, uint32_t pid);
// Names no program, if it still names `pid`: a program never clears another's mark.
void key_waiter_release(uint32_t& waiter, uint32_t pid);
// Counts one more key wait begun, in the device's count of them.
void key_wait_begun(uint32_t& waits);
