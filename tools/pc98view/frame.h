// One frame of the virtual PC-9801 display, as the monitor would show it.
#pragma once

#include "render/screen_picture.h"

// The visible planes in the palette registers (black while the graphics display is off)
// with the text layer in front, in these glyphs and blink phases.
IndexedImage monitor_frame(const ScreenDevice& s, const GlyphFont& font, TextBlink blink);
