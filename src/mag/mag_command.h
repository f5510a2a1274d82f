// The MAG saver's command line: "-sX1,Y1,X2,Y2" for the last picture's area and the MAG
// file's name.
#pragma once

#include "base/picture.h"

#include <cstdint>
#include <string>

// A picture's pixel area as the saver is given it, right and bottom inclusive, each
// number computed in signed 16-bit arithmetic as the machine does.
struct MagArea {
    int16_t left, top, right, bottom;
};
MagArea mag_area(const Picture& picture);

// "-sX1,Y1,X2,Y2": the area in plain signed decimals.
std::string mag_area_option(const Picture& picture);

// The MAG file's name: the upper-case file part of the picture file's path, with ".MAG"
// for its extension, without directory.
std::string mag_file_name(const std::string& path);
