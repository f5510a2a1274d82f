// A picture of a file as the walk finds it: its kind, its placement and its palette.
#pragma once

#include "base/palette.h"

#include <cstdint>

enum ImageType : int16_t {
    kImageNone = 0,        // no picture found yet
    kImageZrv = 1,         // ZRV picture without palette
    kImageZrvPalette = 2,  // ZRV picture with its own palette
    kImageBeta = 3,        // beta picture
    kImageRawTile = 4,     // headerless raw tile
};

struct Picture {
    int16_t image_type = kImageNone;  // ImageType
    int16_t x0 = 0;                   // left edge, in byte columns of 8 pixels
    int16_t y0 = 0;                   // top line
    int16_t width = 0;                // width in byte columns
    int16_t height = 0;               // height in lines
    Palette palette = {};             // the palette it is shown in, before tone scaling
};
