// The seven built-in palettes.
#pragma once

#include "palette/palette.h"

inline constexpr int kPresetCount = 7;
extern const Palette preset_palettes[kPresetCount];
