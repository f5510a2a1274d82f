// Palettes to the palette registers, and the closing fade.
#include "palette/output.h"

#include "palette/tone.h"
#include "pc98/vsync.h"

void palette_output(const Settings& settings, ScreenDevice& s, const Palette& palette) {
    if (settings.palette_off != 0) return;
    for (int n = 0; n < kPaletteEntries; ++n)
        palette_set_entry(s, n, palette.rgb[3 * n], palette.rgb[3 * n + 1], palette.rgb[3 * n + 2]);
}

// One fade step: the palette at `level`, computed before the wait and written right after it.
static void fade_step(const Settings& settings, const LoadState& state, ScreenDevice& s,
                      int16_t level) {
    Palette step = palette_scale_tone(state.palette, level);
    wait_vsync();
    palette_output(settings, s, step);
}

void palette_fade(const Settings& settings, const LoadState& state, ScreenDevice& s) {
    const int16_t target = settings.fade_tone;
    int16_t level = settings.tone;
    // Levels run from tone itself toward fade_tone, strictly on tone's side; fade_tone is never written.
    if (level > target) {
        for (; level > target; level = static_cast<int16_t>(level - 5)) fade_step(settings, state, s, level);
    } else {
        for (; level < target; level = static_cast<int16_t>(level + 5)) fade_step(settings, state, s, level);
    }
}
