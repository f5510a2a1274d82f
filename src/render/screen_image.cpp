// Pictures of the screen device: plane bits to colour indices, registers to colours.
#include "render/screen_image.h"

int screen_pixel(const ScreenDevice& s, int x, int y) {
    const int offset = y * kLineBytes + x / 8;
    const int bit = 7 - (x & 7);
    int index = 0;
    for (int p = 0; p < kPlaneCount; ++p) index |= ((s.planes[p][offset] >> bit) & 1) << p;
    return index;
}

// The hardware's converter takes the low four bits of each register, so v shows as (v & 15) * 17.
std::vector<std::array<uint8_t, 3>> shown_colors(const Palette& palette) {
    std::vector<std::array<uint8_t, 3>> colors;
    for (int n = 0; n < kPaletteEntries; ++n) {
        std::array<uint8_t, 3> color;
        for (size_t c = 0; c < color.size(); ++c) color[c] = static_cast<uint8_t>((palette.rgb[static_cast<size_t>(3 * n) + c] & 15) * 17);
        colors.push_back(color);
    }
    return colors;
}

IndexedImage screen_area_image(const ScreenDevice& s, int x1, int y1, int x2, int y2, const Palette& palette) {
    IndexedImage image;
    image.width = x2 - x1 + 1;
    image.height = y2 - y1 + 1;
    image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) image.pixels.push_back(static_cast<uint8_t>(screen_pixel(s, x, y)));
    image.colors = shown_colors(palette);
    return image;
}

bool placement_in_visible_planes(int64_t x0, int64_t y0, int64_t columns, int64_t lines) {
    // Bounds first, so that the sums below cannot overflow.
    if (columns < 1 || columns > kLineBytes || lines < 1 || lines > kScreenHeight) return false;
    if (x0 < -kPlaneVisibleBytes || x0 > kPlaneVisibleBytes || y0 < -kPlaneVisibleBytes || y0 > kPlaneVisibleBytes)
        return false;
    const int64_t first = y0 * kLineBytes + x0;
    const int64_t last = first + (lines - 1) * kLineBytes + columns - 1;
    return first >= 0 && last < kPlaneVisibleBytes;
}

IndexedImage placement_image(const ScreenDevice& s, int x0, int y0, int columns, int lines, const Palette& palette) {
    IndexedImage image;
    image.width = columns * 8;
    image.height = lines;
    image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int line = 0; line < lines; ++line) {
        for (int column = 0, offset = (y0 + line) * kLineBytes + x0; column < columns; ++column, ++offset) {
            for (int bit = 7; bit >= 0; --bit) {
                int index = 0;
                for (int p = 0; p < kPlaneCount; ++p) index |= ((s.planes[p][offset] >> bit) & 1) << p;
                image.pixels.push_back(static_cast<uint8_t>(index));
            }
        }
    }
    image.colors = shown_colors(palette);
    return image;
}
