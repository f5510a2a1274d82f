// Work on many items at once whose results are taken in item order: a program that reads
// many files on several cores says and writes what it would on one, in the same order.
#pragma once

#include <cstddef>
#include <functional>

// The cores this process may run on (its CPU affinity), else the machine's; at least 1.
unsigned usable_cores();

// Runs work(i, slot) for every i from 0 to count - 1 on up to `jobs` threads at once, and
// hands each item to take(i, slot) on the calling thread, in order of i, once its work is
// done. No more than `window` items (at least `jobs`) are in flight, begun and not yet
// taken, so the caller keeps a result for each in its own storage of `window` places:
// `slot` (below `window`) is the item's place, free again once take returns. A window
// wider than the jobs lets the threads go on while the calling thread is not taking.
// When take returns false, no item is begun after it; those already begun are finished
// and not taken. With jobs = 1 (or where no thread can be started) everything runs on
// the calling thread, item after item, in slot 0.
void run_in_order(size_t count, unsigned jobs, size_t window, const std::function<void(size_t item, size_t slot)>& work,
                  const std::function<bool(size_t item, size_t slot)>& take);
