// The .ZRV / .P picture file, described once.
//
// A file is pictures back to back, with no header, count or index of its own. Each
// picture is a zrv header and a ZRV body, a beta header and a beta body, or a headerless
// raw tile. No body carries its length: each ends where its picture is complete. Fields
// are signed 16-bit little-endian; x0 and width count byte columns of 8 pixels, y0 and
// height lines.
//
//   zrv header: 20 bytes, 68 with a palette        beta header: 32 bytes
//     0  "zrv"                                        0  "beta"
//     3  reserved, 3 bytes                            4  x0      6  y0
//     6  palette flag: 2 = a palette at 20            8  width  10  height
//     8  x0   10  y0   12  width   14  height        12  reserved, 20 bytes
//    16  reserved, 4 bytes
//    20  palette, 48 bytes, flag 2 only: red, green, blue of entries 0..15, as stored
//
//   raw tile: no header; 14 byte columns x 128 lines x 4 planes = 7,168 bytes. A file's
//   tiles lie side by side from column 0 (x0 = -14 + 14 n) on the line of the last
//   header picture before them (0 at first), and are shown in preset palette 6. A file
//   that begins with a header picture holds no tiles: bytes there that start no header
//   are stray, skipped one at a time.
//
// Bodies (the walk's plane offset is y * 80 + x, 16-bit):
//   beta  for each line, each byte column: the bytes of planes 0, 1, 2, 3
//   raw   for each plane, each line, each byte column: one byte
//   ZRV   commands that produce the plane bytes in column order: for each byte column,
//         planes 0..3, each plane's share from the top line down. A command byte holds
//         the command in its high nibble and a count in its low one:
//
//     count   nibble 1..15                    1 byte
//             nibble 0, byte 0 or 2..255      2 bytes
//             nibble 0, byte 1, byte b        3 bytes, count 256 + b
//     0 n v   v, n times                      1 n b..  the n literal bytes
//     2, E    nothing                         3..7 n   n pairs, from kZrvPairs
//     8 / B   plane 0's byte at the same offset, as is / complemented
//     9 / C   plane 1's byte at the same offset, as is / complemented
//     A / D   the previous plane's byte at the same offset, as is / complemented
//     F       FF down to the foot of the current plane's column; the count is not used
//
//   Runs carry on across plane and column ends, as the walk does; a pair's second byte
//   is the walk's next position. The body ends once the walk has passed the picture's
//   last byte column; the test is made between commands only.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr char kZrvTag[3] = {'z', 'r', 'v'};
inline constexpr int kZrvPaletteFlagAt = 6;
inline constexpr int kZrvPlacementAt = 8;  // x0, y0, width, height
inline constexpr int kZrvPaletteAt = 20;
inline constexpr int16_t kZrvPaletteFlag = 2;
inline constexpr int32_t kZrvHeaderBytes = 20;
inline constexpr int32_t kZrvPaletteHeaderBytes = 68;

inline constexpr char kBetaTag[4] = {'b', 'e', 't', 'a'};
inline constexpr int kBetaPlacementAt = 4;  // x0, y0, width, height
inline constexpr int32_t kBetaHeaderBytes = 32;

inline constexpr int16_t kTileColumns = 14;
inline constexpr int16_t kTileLines = 128;
inline constexpr int32_t kTileBytes = kTileColumns * kTileLines * 4;
inline constexpr int16_t kFirstTileX0 = -kTileColumns;  // so that the first tile lies at column 0
inline constexpr int kTilePreset = 6;

// The ZRV commands, by high nibble.
enum ZrvCommand : uint8_t {
    kZrvFill = 0x0,
    kZrvLiterals = 0x1,
    kZrvNothing2 = 0x2,
    kZrvFirstPair = 0x3,  // 3..7: kZrvPairs[command - 3]
    kZrvLastPair = 0x7,
    kZrvCopyPlane0 = 0x8,
    kZrvCopyPlane1 = 0x9,
    kZrvCopyPrevious = 0xA,
    kZrvInvertPlane0 = 0xB,
    kZrvInvertPlane1 = 0xC,
    kZrvInvertPrevious = 0xD,
    kZrvNothingE = 0xE,
    kZrvFillToFoot = 0xF,
};

// The two bytes of each pair command: the first on the current line, the second below.
inline constexpr uint8_t kZrvPairs[5][2] = {
    {0x55, 0x00}, {0xAA, 0x00}, {0x55, 0xFF}, {0xAA, 0xFF}, {0xAA, 0x55},
};

inline constexpr int kZrvMaxCount = 511;
inline constexpr uint8_t kZrvLongCount = 1;  // a count byte of 1 announces 256 + the next byte

// The copy commands' source: a plane, or the plane before the current one.
inline constexpr int kZrvPreviousPlane = -1;
struct ZrvCopy {
    int source;      // 0, 1 or kZrvPreviousPlane
    uint8_t invert;  // 0x00 as is, 0xFF complemented
};
// Commands 8..D in order.
inline constexpr ZrvCopy kZrvCopies[6] = {
    {0, 0x00}, {1, 0x00}, {kZrvPreviousPlane, 0x00}, {0, 0xFF}, {1, 0xFF}, {kZrvPreviousPlane, 0xFF},
};

// Spare bytes behind a loaded file's data, zeroed, so that no read needs a bounds test.
// The longest read past the data's end is one ZRV command begun on the last byte: a
// count byte of 1, a second count byte of 255 and 511 literal bytes, 513 bytes in all;
// a header read in place needs at most 68.
inline constexpr int32_t kSpareBytes = 1 + 1 + kZrvMaxCount;

// The signed 16-bit little-endian field at a header offset.
inline int16_t header_field16(const uint8_t* header, int offset) {
    return static_cast<int16_t>(header[offset] | header[offset + 1] << 8);
}

// True when the bytes start a zrv header.
inline bool is_zrv_header(const uint8_t* bytes) { return std::memcmp(bytes, kZrvTag, sizeof kZrvTag) == 0; }
// True when the bytes start a beta header.
inline bool is_beta_header(const uint8_t* bytes) { return std::memcmp(bytes, kBetaTag, sizeof kBetaTag) == 0; }
