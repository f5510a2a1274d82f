// The picture file a run is showing: its kind and its palette file.
#pragma once

#include <cstdint>
#include <string>

// Base name + ".RGB" of a host file name of at most 255 bytes.
inline constexpr int kRgbPathSize = 264;

struct RunFile {
    int16_t is_p_file = 0;             // 1 for a .P file, 0 for a .ZRV file
    char rgb_path[kRgbPathSize] = {};  // palette file of the current picture file
};

// Sets is_p_file from an extension, case ignored: true for ".ZRV" and ".P", false otherwise.
bool set_picture_kind(RunFile& file, const std::string& extension);

// The palette file of a found name: its upper-case base name with ".RGB", no directory.
void set_rgb_path(RunFile& file, const std::string& upper_name);
