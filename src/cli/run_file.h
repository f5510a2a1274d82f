// The picture file a run is showing: its kind and its palette file.
#pragma once

#include <cstdint>
#include <string>

// Base name + ".RGB" of a host file name of at most 255 bytes.
inline constexpr int kRgbPathSize = 264;
// The name a user's own palette file waits under: "." + that name + ".zrvl-" + a process id.
inline constexpr int kKeptPathSize = kRgbPathSize + 24;

struct RunFile {
    int16_t is_p_file = 0;             // 1 for a .P file, 0 for a .ZRV file
    char rgb_path[kRgbPathSize] = {};  // palette file of the current picture file
    char kept_path[kKeptPathSize] = {};  // -M, -E: the user's own file of that name, set aside; "" for none
    uint8_t palette_file_off = 0;      // 1: no palette file for this picture file (the user's could not be set aside)
};

// Sets is_p_file from a name's extension, case ignored: true for ".ZRV" and ".P", false otherwise.
bool set_picture_kind(RunFile& file, const std::string& name);

// The palette file of a found name: its upper-case base name with ".RGB", no directory.
void set_rgb_path(RunFile& file, const std::string& upper_name);
