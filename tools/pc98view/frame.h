// One frame of the virtual PC-9801 display, as the monitor would show it.
#pragma once

#include "render/pixel_shape.h"
#include "render/screen_picture.h"

// The visible planes in the palette registers (black while the graphics display is off)
// with the text layer in front in these glyphs and blink phases (none when `font` is
// nullptr), drawn in the shape: 640 x 400, or 640 x 480 stretched to 4:3.
IndexedImage monitor_frame(const ScreenDevice& s, const GlyphFont* font, TextBlink blink, PixelShape shape);
