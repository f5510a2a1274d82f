// The shape of the screen's pixels: square, as the machine's 16:10 monitors show the
// 640 x 400 picture, or the 4:3 stretch of a television-shaped tube, a choice some prefer.
#pragma once

#include "render/indexed_image.h"

#include <string_view>

enum PixelShape : uint8_t {
    PS_SQUARE = 0,  // "1:1": 640 x 400 in a 16:10 area, as the machine shows it
    PS_4_3 = 1,     // "4:3": the 400 lines as tall as 480 square pixels, each pixel 1.2 times as tall as wide
};

// The height of the 400 lines at scale 1 when stretched to 4:3.
inline constexpr int kStretchedHeight = 480;

// The shape a name gives, "1:1" or "4:3"; false for any other name.
bool pixel_shape_named(std::string_view name, PixelShape& shape);

// The height at scale 1 of the 640 x 400 screen drawn in the shape: 400, or 480 for 4:3.
int shape_height(PixelShape shape);

// Records in a picture of the screen's own pixels the shape they are to be shown in (its
// pHYs): 1 : 1, or 6 : 5 for 4:3 (480 : 400 per unit).
void set_pixel_shape(IndexedImage& image, PixelShape shape);

// The 640 x 400 picture drawn in the shape and enlarged by a whole scale, its pixels
// square: for 4:3 each of the 480 lines shows the screen line at its centre, so lines
// repeat one in five; each pixel then repeats `scale` times across and down.
IndexedImage shaped_picture(const IndexedImage& screen, PixelShape shape, int scale);
