// Palettes to the palette registers, and the closing fade.
#pragma once

#include "base/settings.h"
#include "base/load_state.h"
#include "base/palette.h"
#include "pc98/screen.h"

// Writes the 16 entries to the registers, unless the palette is switched off.
void palette_output(const Settings& settings, ScreenDevice& s, const Palette& palette);

// Fades from tone toward fade_tone in steps of 5, one step per vertical sync.
void palette_fade(const Settings& settings, const LoadState& state, ScreenDevice& s);
