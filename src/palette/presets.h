// The seven built-in palettes.
#pragma once

#include "base/palette.h"

#include <cstdint>

inline constexpr int kPresetCount = 7;
extern const Palette preset_palettes[kPresetCount];

// The preset that the text after -P selects: its number, or the default preset when no
// number can be read or it is negative or 7 or more.
int16_t preset_for_option(const char* text);
