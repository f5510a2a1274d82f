// The record through which the driver, the loader, the decoders, the fade and the MAG
// save share their work on the current picture file.
#pragma once

#include "base/palette.h"

#include <cstdint>

enum ImageType : int16_t {
    kImageZrv = 1,         // ZRV picture without palette
    kImageZrvPalette = 2,  // ZRV picture with its own palette
    kImageBeta = 3,        // beta picture
    kImageRawTile = 4,     // headerless raw tile
};

// Base name + ".RGB" of a host file name of at most 255 bytes.
inline constexpr int kRgbPathSize = 264;

struct LoadState {
    uint8_t* buffer = nullptr;        // the whole file, followed by zeroed spare bytes
    const uint8_t* cursor = nullptr;  // the next unread byte
    int32_t bytes_left = 0;           // file length minus bytes consumed; may go negative
    int16_t x0 = 0;                   // left edge, in byte columns of 8 pixels
    int16_t width = 0;                // width in byte columns
    int16_t y0 = 0;                   // top line
    int16_t height = 0;               // height in lines
    int16_t x = 0;                    // byte column of the next byte written
    int16_t y = 0;                    // line of the next byte written
    int16_t plane = 0;                // plane of the next byte written
    uint16_t plane_offset = 0;        // y * 80 + x, modulo 65,536
    Palette palette = {};             // current picture's palette, before tone scaling
    int16_t image_type = 0;           // ImageType of the current picture
    int16_t is_p_file = 0;            // 1 for a .P file, 0 for a .ZRV file
    char rgb_path[kRgbPathSize] = {}; // palette file of the current picture file
};

// The byte at the cursor; the cursor moves on and bytes_left falls by one. No bounds test:
// the spare bytes behind the data cover every read that can follow its end.
inline uint8_t fetch_byte(LoadState& s) {
    --s.bytes_left;
    return *s.cursor++;
}

// Moves the cursor n bytes on (past a header) and lowers bytes_left by n.
inline void advance_cursor(LoadState& s, int32_t n) {
    s.cursor += n;
    s.bytes_left -= n;
}
