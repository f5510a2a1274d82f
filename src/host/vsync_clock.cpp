// The vertical sync on the host's monotonic clock.
#include "host/vsync_clock.h"

#include "pc98/vsync.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

VsyncWaits waits;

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

int64_t display_frame_now() { return monotonic_ns() / kFrameNs; }

bool sleep_until_frame_middle(int64_t frame) {
    const int64_t when = frame * kFrameNs + kFrameMiddleNs;
    const timespec ts{static_cast<time_t>(when / 1'000'000'000LL), static_cast<long>(when % 1'000'000'000LL)};
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
}

void wait_vsync() {
    const int64_t now = monotonic_ns();
    const int64_t until = vsync_wait_end(waits, now);
    if (until > now) sleep_until_ns(until);
}
