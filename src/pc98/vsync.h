// Vertical sync of the 400-line display, 56.42 Hz: when each blanking interval begins.
//
// A frame is 440 lines at 24.83 kHz, 56.42 frames a second; the last 40 lines of each
// frame are the vertical blanking interval, during which the sync status bit is set.
// Frames are counted from the epoch of whatever clock the caller reads.
#pragma once

#include <cstdint>

// Frames a second of the 400-line display, times 100 (56.42 Hz).
inline constexpr int kFramesPer100Seconds = 5642;
inline constexpr int64_t kFrameNs = 1'000'000'000LL * 100 / kFramesPer100Seconds;  // 1 / 56.42 s
inline constexpr int64_t kBlankStartNs = kFrameNs * 400 / 440;                    // line 400 of 440
inline constexpr int64_t kFrameMiddleNs = kBlankStartNs / 2;                      // line 200: halfway down the picture

// Which blanking intervals waits have already taken.
struct VsyncWaits {
    int64_t last_served_frame = -1;  // the frame whose interval the last wait returned in
};

// When a wait for the sync status that begins at `now_ns` returns: at once when the
// display is in a blanking interval that no earlier wait has taken, else when the next
// interval begins. That interval counts as taken, so that every wait takes a frame of
// its own, as a fade of many steps must.
int64_t vsync_wait_end(VsyncWaits& waits, int64_t now_ns);
