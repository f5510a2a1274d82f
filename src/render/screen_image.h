// Pictures of the screen device: the planes as colour indices, a palette as 8-bit colours.
#pragma once

#include "base/palette.h"
#include "pc98/screen.h"
#include "render/indexed_image.h"

#include <cstdint>

// The colour index (0..15) of pixel (x, y) of the visible screen.
int screen_pixel(const ScreenDevice& s, int x, int y);

// The area from (x1, y1) to (x2, y2), inclusive, in the given palette; each 4-bit
// value v shows as v * 17, and a value above 15 as its low four bits would (v & 15) * 17.
IndexedImage screen_area_image(const ScreenDevice& s, int x1, int y1, int x2, int y2, const Palette& palette);

// True when every byte of a placement (x0 and columns in byte columns, y0 and lines in
// lines) lands in the visible planes at an offset of its own, as the loader addresses
// them: y * 80 + x, so that columns from 80 on continue on the following line.
bool placement_in_visible_planes(int64_t x0, int64_t y0, int64_t columns, int64_t lines);

// The bytes of such a placement as a picture of columns * 8 x lines pixels, in the
// palette as screen_area_image shows it.
IndexedImage placement_image(const ScreenDevice& s, int x0, int y0, int columns, int lines, const Palette& palette);

// The 8-bit colours of a palette's 16 entries, each value v as (v & 15) * 17.
std::vector<std::array<uint8_t, 3>> shown_colors(const Palette& palette);
// The 4-bit register value that shows nearest to an 8-bit channel.
inline uint8_t register_value(uint8_t channel) { return static_cast<uint8_t>((channel + 8) / 17); }
