// Pixel shapes as ratios per unit, and the 4:3 stretch of the screen.
#include "render/pixel_shape.h"

#include "pc98/screen.h"

#include <cstring>
#include <numeric>

bool pixel_shape_named(std::string_view name, PixelShape& shape) {
    if (name == "1:1") shape = PS_SQUARE;
    else if (name == "4:3") shape = PS_4_3;
    else return false;
    return true;
}

int shape_height(PixelShape shape) { return shape == PS_4_3 ? kStretchedHeight : kScreenHeight; }

void set_pixel_shape(IndexedImage& image, PixelShape shape) {
    // Stretched, the 400 lines are as tall as 480 square pixels: 480 : 400 per unit, or 6 : 5.
    const int tall = shape_height(shape);
    const int common = std::gcd(tall, kScreenHeight);
    image.pixels_per_unit_x = static_cast<uint32_t>(tall / common);
    image.pixels_per_unit_y = static_cast<uint32_t>(kScreenHeight / common);
}

IndexedImage shaped_picture(const IndexedImage& screen, PixelShape shape, int scale) {
    const int height = screen.height * shape_height(shape) / kScreenHeight;
    IndexedImage out;
    out.width = screen.width * scale;
    out.height = height * scale;
    out.colors = screen.colors;
    set_pixel_shape(out, PS_SQUARE);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    const size_t row_bytes = static_cast<size_t>(out.width);
    for (int y = 0; y < out.height; ++y) {
        uint8_t* to = &out.pixels[static_cast<size_t>(y) * row_bytes];
        if (y % scale) {  // the line above, once more
            std::memcpy(to, to - row_bytes, row_bytes);
            continue;
        }
        const int line = y / scale;
        const int source = (2 * line + 1) * screen.height / (2 * height);
        const uint8_t* from = &screen.pixels[static_cast<size_t>(source) * static_cast<size_t>(screen.width)];
        if (scale == 1) {
            std::memcpy(to, from, row_bytes);
            continue;
        }
        for (int x = 0; x < screen.width; ++x, to += scale) std::memset(to, from[x], static_cast<size_t>(scale));
    }
    return out;
}
