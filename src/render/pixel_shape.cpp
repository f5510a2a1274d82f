// Pixel shapes as ratios per unit.
#include "render/pixel_shape.h"

#include "pc98/screen.h"

#include <numeric>

void set_monitor_pixels(IndexedImage& image) {
    // The 400 lines are as tall as 480 square pixels would be: 480 : 400 per unit, or 6 : 5.
    const int common = std::gcd(kMonitorHeight, kScreenHeight);
    image.pixels_per_unit_x = kMonitorHeight / common;
    image.pixels_per_unit_y = kScreenHeight / common;
}

void set_square_pixels(IndexedImage& image) { image.pixels_per_unit_x = image.pixels_per_unit_y = 1; }
