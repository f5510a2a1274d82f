// The loader's sequence for opening the graphics screen.
#pragma once

#include "pc98/screen.h"

// On a high-resolution machine, which cannot show this mode, does nothing and returns
// false. Otherwise switches on analog 640 x 400 colour graphics with the charger off,
// hides the function-key line and the cursor, hides the text screen when asked, and
// returns true.
bool graphics_open(ScreenDevice& s, bool text_off);
