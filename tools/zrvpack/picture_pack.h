// Picture files (base/picture_format.h) from indexed pictures: placement, headers,
// bodies, and the check that the loader's own walk reads them back exactly.
#pragma once

#include "base/palette.h"
#include "common/png_io.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class PackKind { zrv, zrv_nopal, beta, raw };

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

// Reads the file with the loader's picture walk and decoders into a screen, picture by picture, and compares each picture's planes (and its own palette)
// with the input and the screen outside it with what was there before. The first
// difference found is the message.
bool check_packed(const std::vector<uint8_t>& file, const std::vector<PackPicture>& pictures, std::string& error);
