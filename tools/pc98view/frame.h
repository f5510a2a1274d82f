// One frame of the virtual PC-9801 display, as the monitor would show it.
#pragma once

#include "common/png_io.h"
#include "pc98/screen.h"

// The visible 640 x 400 planes in the current palette registers, or all black while the
// graphics display is off (the text screen is not shown).
IndexedImage screen_frame(const ScreenDevice& s);
