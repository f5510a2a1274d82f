// The MAG (MAKI02) 16-colour reader: a file's place, size and palette, then its pixels,
// every offset and size checked against the file (the layout is in mag_format.h).
#pragma once

#include "base/palette.h"

#include <cstdint>

// The most pixels a MAG picture may have here: 8,192 x 8,192. A small file can name a
// picture thousands of times larger than itself (a unit a flag bit), so the size is
// bounded before any pixel is made.
inline constexpr int64_t kMagMaxPixels = int64_t{1} << 26;

struct MagPicture {
    uint16_t x = 0;       // left edge in pixels, a multiple of 8
    uint16_t y = 0;       // top line
    int32_t width = 0;    // in pixels, a multiple of 8
    int32_t height = 0;   // in lines
    Palette palette = {};  // 8-bit red, green, blue of each entry, as stored
    int32_t header_at = 0;  // the header block's first byte in the file
};

// Reads the header of the `size` bytes: fills `picture` and returns nullptr, or returns
// why the bytes are no 16-colour MAG picture this reader takes (no signature, no header
// block, 256 colours, a place whose right or bottom edge lies before its left or top one,
// more than kMagMaxPixels, flag or pixel data outside the file).
const char* mag_read_header(const uint8_t* bytes, int32_t size, MagPicture& picture);

// Decodes the pixels of a picture read by mag_read_header into `pixels`, width x height
// colour indices row by row, and returns nullptr; or returns why it cannot (flag B or the
// pixel data end early, a copy from outside the picture). Writes only inside `pixels`.
const char* mag_decode_pixels(const uint8_t* bytes, int32_t size, const MagPicture& picture, uint8_t* pixels);
