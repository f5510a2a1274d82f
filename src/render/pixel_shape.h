// The shape of the screen's pixels as a picture records it.
#pragma once

#include "render/indexed_image.h"

// The 4:3 stretch of a television-shaped tube: the 400 lines as tall as 480 square pixels.
inline constexpr int kMonitorHeight = 480;

// Marks the pixels with the 4:3 stretch: each 1.2 times as tall as it is wide (6 : 5).
void set_monitor_pixels(IndexedImage& image);
// Marks the pixels as square (1 : 1).
void set_square_pixels(IndexedImage& image);
