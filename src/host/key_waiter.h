// Whether a program on this host waits for a key on the screen device.
#pragma once

#include "pc98/screen.h"

// True while a running program waits for a key (one that ended without saying so does not count).
bool is_waiting_for_key(const ScreenDevice& s);
