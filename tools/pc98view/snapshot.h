// Snapshots of the viewer: numbered PNG files in the current directory.
#pragma once

#include "common/png_io.h"

#include <string>

// Writes the frame to the first free pc98view-NNN.png (001..999) in the current
// directory, never replacing an existing file. Sets `name` to the file written, or
// `error` to the reason and returns false.
bool save_snapshot(const IndexedImage& frame, std::string& name, std::string& error);
