// Vertical sync of the 400-line display, from the host's monotonic clock.
//
// A frame is 440 lines at 24.83 kHz, 56.42 frames a second; the last 40 lines of each
// frame are the vertical blanking interval. Frames are counted from the clock's epoch.
#include "pc98/vsync.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

constexpr int64_t kFrameNs = 1'000'000'000LL * 100 / kFramesPer100Seconds;  // 1 / 56.42 s
constexpr int64_t kBlankStartNs = kFrameNs * 400 / 440;     // line 400 of 440

// The frame whose blanking interval the last wait returned in; -1 before the first wait.
int64_t last_served_frame = -1;

// The monotonic clock in nanoseconds.
int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Sleeps until the monotonic clock reaches the time, through interruptions.
void sleep_until_ns(int64_t when) {
    timespec ts{static_cast<time_t>(when / 1'000'000'000LL), static_cast<long>(when % 1'000'000'000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

void (*vsync_waiter)() = vsync_wait_realtime;

void wait_vsync() { vsync_waiter(); }

// Each blanking interval satisfies one wait only: the host writes a palette in
// microseconds, and a fade of many steps must still take one frame a step.
void vsync_wait_realtime() {
    const int64_t now = monotonic_ns();
    int64_t frame = now / kFrameNs;
    const bool blanking = now % kFrameNs >= kBlankStartNs;
    if (blanking && frame != last_served_frame) {
        last_served_frame = frame;
        return;
    }
    if (blanking) ++frame;
    sleep_until_ns(frame * kFrameNs + kBlankStartNs);
    last_served_frame = frame;
}
