// Tone scaling and the palette file.
#pragma once

#include "base/palette.h"

#include <cstdint>

// A copy of the palette with every value v as v * tone / 100 (16-bit, truncated, low byte kept).
Palette palette_scale_tone(const Palette& source, int16_t tone);

// Writes the 48 palette bytes as the file, through a new file renamed over it; a file
// that cannot be created is passed over.
void palette_file_write(const Palette& palette, const char* rgb_path);
