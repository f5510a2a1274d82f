// The .RGB palette file: the 48 bytes of a palette, undimmed.
#pragma once

#include "base/palette.h"
#include "base/status.h"

#include <sys/stat.h>

#include <string>

// Writes the palette as the file, through a new file renamed over it.
Status palette_file_write(const Palette& palette, const char* rgb_path);

// The palette file a run wrote last: its name, its bytes, and the file as it stood right
// after the write (an empty path when there is none).
struct WrittenPaletteFile {
    std::string path;
    Palette palette = {};
    struct stat file = {};
};

// Writes the palette as the file, as palette_file_write does, unless `last` is this very
// name and these bytes and the file there is still the one written (same file, size and
// times): a run of pictures in one palette writes its file once. `last` then tells of
// the file there now.
Status palette_file_update(const Palette& palette, const char* rgb_path, WrittenPaletteFile& last);
