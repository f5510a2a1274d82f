// What the benchmarks of the programs that watch the device do to it while they measure.
#pragma once

#include "pc98/screen.h"
#include "support/cpu_time.h"

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// Fades the palette a step each display frame (56.42 Hz), down to black and up again, as
// a -K fade does, until told to stop.
inline void keep_fading(ScreenDevice& s, const std::atomic<bool>& stop) {
    const auto period = std::chrono::duration<double>(1.0 / 56.42);
    auto due = std::chrono::steady_clock::now();
    for (int step = 0; !stop; ++step) {
        const int tone = std::abs(20 - step % 40);  // 20 steps down, 20 up
        for (int n = 0; n < kPaletteRegisters; ++n)
            palette_set_entry(s, n, static_cast<uint8_t>(n * tone / 20), static_cast<uint8_t>((15 - n) * tone / 20),
                              static_cast<uint8_t>(15 * tone / 20));
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(due);
    }
}

// The share of a core, in percent, that the running process uses over five seconds (after
// one to settle) while the device is faded, or left alone; then the signal ends it.
inline double core_percent_while(pid_t pid, ScreenDevice& s, bool fading, int end_signal) {
    std::atomic<bool> stop = false;
    std::thread fader;
    if (fading) fader = std::thread(keep_fading, std::ref(s), std::cref(stop));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const uint64_t start = cpu_nanoseconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const uint64_t used = cpu_nanoseconds(pid) - start;
    stop = true;
    if (fader.joinable()) fader.join();
    kill(pid, end_signal);
    waitpid(pid, nullptr, 0);
    return 100.0 * static_cast<double>(used) / 5e9;
}
