// Tone scaling of a palette, and the .RGB palette file.
#include "palette/tone.h"

#include "base/load_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void palette_file_write(const Palette& palette, const char* rgb_path) {
    // A new file beside the name, renamed over it: a link of that name is replaced and
    // its target never written through.
    const char* slash = std::strrchr(rgb_path, '/');
    const size_t directory = slash ? static_cast<size_t>(slash - rgb_path) + 1 : 0;
    char temp[kRgbPathSize + 16];
    if (std::snprintf(temp, sizeof temp, "%.*s.partial-XXXXXX", static_cast<int>(directory), rgb_path) >=
        static_cast<int>(sizeof temp))
        return;
    const int fd = mkstemp(temp);
    if (fd < 0) return;  // passed over without a word; the picture is still shown
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0;  // the mode of any new file, not mkstemp's private one
    ok = ok && write(fd, palette.rgb, kPaletteBytes) == kPaletteBytes;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temp, rgb_path) != 0) unlink(temp);
}
