// The .RGB palette file: the 48 bytes of a palette, undimmed.
#pragma once

#include "base/palette.h"
#include "base/status.h"

// Writes the palette as the file, through a new file renamed over it.
Status palette_file_write(const Palette& palette, const char* rgb_path);
