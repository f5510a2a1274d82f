// Palettes to the palette registers, and the closing fade.
#include "palette/output.h"

#include "palette/tone.h"

void palette_output(const Settings& settings, ScreenDevice& s, const Palette& palette) {
    if (settings.palette_off != 0) return;
    write_palette_registers(s, palette);
}

void palette_fade(const Settings& settings, const Palette& palette, FadeStepShow show, void* context) {
    const int16_t target = settings.fade_tone;
    int16_t level = settings.tone;
    // Levels run from tone itself toward fade_tone, strictly on tone's side; fade_tone is never written.
    if (level > target) {
        for (; level > target; level = static_cast<int16_t>(level - 5)) show(context, palette_scale_tone(palette, level));
    } else {
        for (; level < target; level = static_cast<int16_t>(level + 5)) show(context, palette_scale_tone(palette, level));
    }
}
