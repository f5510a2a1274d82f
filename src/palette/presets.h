// The seven built-in palettes.
#pragma once

#include "base/palette.h"

inline constexpr int kPresetCount = 7;
extern const Palette preset_palettes[kPresetCount];
