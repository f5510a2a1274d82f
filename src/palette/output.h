// Palettes to the palette registers, and the closing fade.
#pragma once

#include "base/palette.h"
#include "base/settings.h"
#include "pc98/screen.h"

// Writes the 16 entries to the registers, unless the palette is switched off.
void palette_output(const Settings& settings, ScreenDevice& s, const Palette& palette);

// Shows one step of the fade: waits for the vertical sync and writes the step's palette.
using FadeStepShow = void (*)(void* context, const Palette& step);

// Fades from tone toward fade_tone in steps of 5: each step's palette, computed from the
// undimmed `palette`, goes to `show` with `context`, one call a step.
void palette_fade(const Settings& settings, const Palette& palette, FadeStepShow show, void* context);
