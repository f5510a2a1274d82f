// The MAG (MAKI02) 16-colour picture file, described once: the writer (tools/mag_encoder)
// and the reader (mag_decoder.h) follow it.
//
// File layout, all numbers little-endian:
//   "MAKI02  " | machine code (4) | user name (18, blank-padded) | comment | 1Ah
//   header block, 32 bytes; offsets below count from its first byte:
//     0: 0 | 1: machine code | 2: machine flags | 3: screen mode (0 = 16-colour analog, 400 lines;
//        bit 7 = 256 colours, which this reader does not take)
//     4: x1 | 6: y1 | 8: x2 | 10: y2 (16-bit pixels, inclusive; x1 = 8n, x2 = 8n + 7)
//     12: flag A offset | 16: flag B offset | 20: flag B size | 24: pixel offset | 28: pixel size
//        (32-bit, the offsets from the header block's first byte)
//   palette, 16 x green, red, blue, 8 bits each (4-bit v stored as v * 17)
//   flag A | flag B | pixel data
// A unit is 4 pixels, stored as 2 bytes of pixel data (left pixel in the high nibble).
// Each unit has a 4-bit flag, two to a flag byte (left unit high). Flag bytes are
// stored XORed with the flag byte above (the line above the first is all zero): flag A
// has one bit per flag byte, MSB first, 1 when the XOR is non-zero and is the next byte
// of flag B. Flag 0: the unit is the next 2 bytes of pixel data; flag f: a copy of the
// unit kMagCopyFrom[f] units and lines from it. Readers find the header block after the
// first 1Ah past the machine code, and take x1 down to 8n and x2 up to 8n + 7.
#pragma once

#include <cstdint>

inline constexpr char kMagSignature[8] = {'M', 'A', 'K', 'I', '0', '2', ' ', ' '};
inline constexpr int32_t kMagMachineCodeAt = 8;  // 4 bytes; the user name and comment follow
inline constexpr int32_t kMagCommentFrom = 12;    // where the search for the 1Ah starts
inline constexpr uint8_t kMagHeaderMark = 0x1A;   // the byte before the header block
inline constexpr int32_t kMagHeaderBytes = 32;
inline constexpr int32_t kMagPaletteBytes = 48;
inline constexpr int kMagModeAt = 3;
inline constexpr uint8_t kMag256Colours = 0x80;
inline constexpr int kMagPlaceAt = 4;    // x1, y1, x2, y2
inline constexpr int kMagOffsetsAt = 12;  // flag A offset, flag B offset and size, pixel offset and size

inline constexpr int32_t kMagUnitPixels = 4;

// The source of a unit for each flag, in units of 4 pixels and in lines; flag 0 takes
// pixel data instead.
struct MagCopyFrom {
    int8_t dx;
    int8_t dy;
};
inline constexpr MagCopyFrom kMagCopyFrom[16] = {
    {0, 0},   {-1, 0},  {-2, 0},  {-4, 0},  {0, -1},  {-1, -1}, {0, -2},  {-1, -2},
    {-2, -2}, {0, -4},  {-1, -4}, {-2, -4}, {0, -8},  {-1, -8}, {-2, -8}, {0, -16},
};
