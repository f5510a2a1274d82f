// Pictures of the screen device: plane bits to colour indices, registers to colours.
#include "common/screen_image.h"

int screen_pixel(const ScreenDevice& s, int x, int y) {
    const int offset = y * kLineBytes + x / 8;
    const int bit = 7 - (x & 7);
    int index = 0;
    for (int p = 0; p < kPlaneCount; ++p) index |= ((s.planes[p][offset] >> bit) & 1) << p;
    return index;
}

// The hardware's converter takes the low four bits of each register, so v shows as (v & 15) * 17.
IndexedImage screen_area_image(const ScreenDevice& s, int x1, int y1, int x2, int y2, const Palette& palette) {
    IndexedImage image;
    image.width = x2 - x1 + 1;
    image.height = y2 - y1 + 1;
    image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) image.pixels.push_back(static_cast<uint8_t>(screen_pixel(s, x, y)));
    for (int n = 0; n < kPaletteEntries; ++n) {
        std::array<uint8_t, 3> color;
        for (int c = 0; c < 3; ++c) color[c] = static_cast<uint8_t>((palette.rgb[3 * n + c] & 15) * 17);
        image.colors.push_back(color);
    }
    return image;
}

Palette screen_palette(const ScreenDevice& s) {
    Palette palette;
    for (int n = 0; n < kPaletteEntries; ++n)
        for (int c = 0; c < 3; ++c) palette.rgb[3 * n + c] = s.palette[n][c];
    return palette;
}
