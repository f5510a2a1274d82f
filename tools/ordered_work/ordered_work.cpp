// The ordered work queue: worker threads take the next item while the window of items in
// flight has room; the calling thread waits for the oldest and takes it.
#include "ordered_work/ordered_work.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

namespace {

void run_on_this_thread(size_t count, const std::function<void(size_t, size_t)>& work,
                        const std::function<bool(size_t, size_t)>& take) {
    for (size_t i = 0; i < count; ++i) {
        work(i, 0);
        if (!take(i, 0)) return;
    }
}

}  // namespace

void run_in_order(size_t count, unsigned jobs, size_t window, const std::function<void(size_t, size_t)>& work,
                  const std::function<bool(size_t, size_t)>& take) {
    if (jobs <= 1 || count <= 1) return run_on_this_thread(count, work, take);
    window = std::max<size_t>(window, jobs);
    std::mutex lock;
    std::condition_variable done_one, room;
    std::vector<bool> done(window, false);  // by slot: its item's work is over
    size_t next = 0, taken = 0;
    bool stop = false;
    auto worker = [&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            room.wait(held, [&] { return stop || next >= count || next < taken + window; });
            if (stop || next >= count) return;
            const size_t item = next++;
            if (next == count) room.notify_all();  // the others have nothing more to wait for
            held.unlock();
            work(item, item % window);
            held.lock();
            done[item % window] = true;
            if (item == taken) done_one.notify_one();  // the one the taking thread waits for
        }
    };
    std::vector<std::thread> threads;
    for (size_t n = 0; n < std::min<size_t>(jobs, count); ++n) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
    if (threads.empty()) return run_on_this_thread(count, work, take);
    while (taken < count && !stop) {
        const size_t slot = taken % window;
        {
            std::unique_lock<std::mutex> held(lock);
            done_one.wait(held, [&] { return done[slot]; });
        }
        const bool go_on = take(taken, slot);
        std::lock_guard<std::mutex> held(lock);
        done[slot] = false;
        ++taken;
        stop = !go_on;
        if (stop) room.notify_all();
        else room.notify_one();  // one more item may begin
    }
    for (std::thread& thread : threads) thread.join();
}
