// Vertical sync of the 400-line display, 56.42 Hz, paced by the host's monotonic clock.
#pragma once

// Frames a second of the 400-line display, times 100 (56.42 Hz).
inline constexpr int kFramesPer100Seconds = 5642;

// Returns once the display is in its vertical blanking interval (each interval counts once).
void wait_vsync();

// Seam: the wait that wait_vsync runs; tests put a recorder here, and the web page's
// module one that notes the fade's steps for the page to show frame by frame.
extern void (*vsync_waiter)();
// The real wait, paced by the monotonic clock.
void vsync_wait_realtime();
