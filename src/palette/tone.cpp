// Tone scaling of a palette.
#include "palette/tone.h"

Palette palette_scale_tone(const Palette& source, int16_t tone) {
    Palette scaled;
    for (int i = 0; i < kPaletteBytes; ++i) {
        // 16-bit product and quotient, as the machine computes them; the low byte is kept.
        auto product = static_cast<int16_t>(source.rgb[i] * tone);
        auto quotient = static_cast<int16_t>(product / 100);
        scaled.rgb[i] = static_cast<uint8_t>(quotient & 0xFF);
    }
    return scaled;
}
