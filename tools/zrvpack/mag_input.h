// A 16-colour MAG file as one of zrvpack's input pictures: its pixels as indices into its
// 16 colours and its place, as an indexed PNG with an oFFs chunk would give them.
#pragma once

#include "base/status.h"
#include "png/png_io.h"

#include <string>

// True when the name ends in .MAG, in any letter case.
bool is_mag_input(const std::string& path);

// Reads the MAG file, refusing one wider than max_width or taller than max_height; fails
// with the reason.
Status read_mag_colours(const std::string& path, PngColours& png, int max_width, int max_height);
