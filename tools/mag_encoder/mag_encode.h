// MAG (MAKI02) encoder for 16-colour pictures.
//
// File layout, all numbers little-endian:
//   "MAKI02  " | machine code (4) | user name (18, blank-padded) | comment | 1Ah
//   header block, 32 bytes; offsets below count from its first byte:
//     0: 0 | 1: machine code | 2: machine flags | 3: screen mode (0 = 16-colour analog, 400 lines)
//     4: x1 | 6: y1 | 8: x2 | 10: y2 (16-bit pixels, inclusive; x1 = 8n, x2 = 8n + 7)
//     12: flag A offset | 16: flag B offset | 20: flag B size | 24: pixel offset | 28: pixel size
//   palette, 16 x green, red, blue, 8 bits each (4-bit v stored as v * 17)
//   flag A | flag B | pixel data
// A unit is 4 pixels, stored as 2 bytes of pixel data (left pixel in the high nibble).
// Each unit has a 4-bit flag, two to a flag byte (left unit high). Flag bytes are
// stored XORed with the flag byte above (the line above the first is all zero): flag A
// has one bit per flag byte, MSB first, 1 when the XOR is non-zero and is the next byte
// of flag B. Flag 0: the unit is the next 2 bytes of pixel data; flag f: a copy of the
// unit at (dx, dy) units and lines from it, as listed in mag_encode.cpp.
#pragma once

#include "render/indexed_image.h"

#include <cstdint>
#include <vector>

enum class MagFlagSearch {
    smallest,     // the flags that give the smallest file
    first_match,  // the usual search: the first matching flag in 1,4,5,6,7,9,10,2,8,11,12,13,14,3,15
};

// The whole MAG file of a picture placed with its top left pixel at (x1, y1). The width
// and x1 must be multiples of 8 and the picture inside 0..65535; otherwise returns empty.
std::vector<uint8_t> mag_encode(const IndexedImage& image, int x1, int y1,
                                MagFlagSearch search = MagFlagSearch::smallest);
