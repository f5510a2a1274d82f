// The live window: the virtual PC-9801 screen redrawn at the display's frame rate.
#pragma once

#include "pc98/screen.h"

// Shows the screen until q, Escape or the window is closed. Keys: a toggles the 4:3
// aspect, 1..4 set the window scale, s saves a snapshot. Returns the exit code.
int run_window(const ScreenDevice& s);
