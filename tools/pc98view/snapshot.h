// Snapshots of the viewer: numbered PNG files in the current directory.
#pragma once

#include "base/status.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the picture (red, green, blue bytes, row by row; square pixels) to the first free
// pc98view-NNN.png (001..999) in the current directory, never replacing an existing file.
// Sets `name` to the file written.
Status save_snapshot(int width, int height, const std::vector<uint8_t>& rgb, std::string& name);
