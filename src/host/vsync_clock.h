// The vertical sync on the host: the machine's blanking intervals on the monotonic clock.
#pragma once

// Returns once the display is in a vertical blanking interval that no earlier wait of
// this process has taken, sleeping until the next one begins when needed.
void wait_vsync();
