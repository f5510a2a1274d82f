// Picture files from indexed pictures: placement, headers, bodies, and the check that
// the loader's own code reads them back exactly.
//
// zrv header (20 bytes, 68 with a palette): "zrv", 3 reserved, palette flag (2 = a
// palette follows), x0, y0, width, height, 4 reserved, then 16 x red, green, blue
// (0..15) when flagged; a ZRV body follows. beta header (32 bytes): "beta", x0, y0,
// width, height, 20 reserved; the body is lines of byte columns of four plane bytes.
// A raw tile is a headerless 14 x 128 body of planes, lines, byte columns; the loader
// puts a file's tiles side by side 14 columns apart from column 0, on the line of the
// last header picture before them (0 at first). Fields are 16-bit little-endian; x0
// and width in byte columns of 8 pixels.
#pragma once

#include "common/png_io.h"
#include "palette/palette.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class PackKind { zrv, zrv_nopal, beta, raw };

inline constexpr int kTileColumns = 14;
inline constexpr int kTileLines = 128;

struct PackPicture {
    std::string name;     // the input's name, for messages
    PackKind kind = PackKind::zrv;
    IndexedImage image;
    int x0 = 0;  // byte column; raw tiles are placed by plan_pictures
    int y0 = 0;  // line
};

// The four planes of the screen (80 bytes a line) with the picture at its placement, zero elsewhere.
using ScreenPlanes = std::array<std::vector<uint8_t>, 4>;
ScreenPlanes picture_planes(const PackPicture& picture);

// The palette a zrv header stores for the picture: each 8-bit value v as v / 17 rounded.
Palette picture_palette(const IndexedImage& image);

// Checks sizes, placements and the order of kinds, and places the raw tiles as the loader
// will; on refusal the message names the picture.
bool plan_pictures(std::vector<PackPicture>& pictures, std::string& error);

// One planned picture's header and body.
std::vector<uint8_t> pack_picture(const PackPicture& picture);
// The file: every planned picture's header and body, back to back.
std::vector<uint8_t> pack_pictures(const std::vector<PackPicture>& pictures);

// Reads the file with the loader's header recognition, tile placement and decoders into
// a screen, picture by picture, and compares each picture's planes (and its own palette)
// with the input and the screen outside it with what was there before. The first
// difference found is the message.
bool check_packed(const std::vector<uint8_t>& file, const std::vector<PackPicture>& pictures, std::string& error);
