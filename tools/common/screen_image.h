// Pictures of the screen device: the planes as colour indices, a palette as 8-bit colours.
#pragma once

#include "common/png_io.h"
#include "base/palette.h"
#include "pc98/screen.h"

// The colour index (0..15) of pixel (x, y) of the visible screen.
int screen_pixel(const ScreenDevice& s, int x, int y);

// The area from (x1, y1) to (x2, y2), inclusive, in the given palette; each 4-bit
// value v shows as v * 17, and a value above 15 as its low four bits would (v & 15) * 17.
IndexedImage screen_area_image(const ScreenDevice& s, int x1, int y1, int x2, int y2, const Palette& palette);

// The palette registers of the screen as a Palette.
Palette screen_palette(const ScreenDevice& s);
