// Tone scaling of a palette.
#pragma once

#include "base/palette.h"

#include <cstdint>

// A copy of the palette with every value v as v * tone / 100 (16-bit, truncated, low byte kept).
Palette palette_scale_tone(const Palette& source, int16_t tone);
