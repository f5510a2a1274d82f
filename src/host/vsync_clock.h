// The vertical sync on the host: the machine's blanking intervals on the monotonic clock.
#pragma once

#include <cstdint>

// Returns once the display is in a vertical blanking interval that no earlier wait of
// this process has taken, sleeping until the next one begins when needed.
void wait_vsync();

// The display frame the monotonic clock is in now, counted as wait_vsync counts them.
int64_t display_frame_now();
// Sleeps until halfway down the picture of display frame `frame` (at once when that is
// past), where a screen written in the blanking interval before is seen whole; false when
// a signal broke the sleep off.
bool sleep_until_frame_middle(int64_t frame);
