// The .RGB palette file: the 48 bytes of a palette, undimmed, written again only when it
// would change; and the user's own file of that name, kept safe while a saver's palette
// file stands in its place.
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

// Moves whatever is at `path` (a file, a link, a directory) by rename to ".NAME.zrvl-PID"
// beside it, never replacing anything there, so that the run may use the name for a while:
// `kept` is that name, or "" when nothing was at the path. Nothing of the file changes.
Status set_aside_file(const char* path, std::string& kept);
// Removes the run's file at `path` and puts the file set aside under `kept` back in its
// place ("" or nullptr: none was). Only unlink and rename: a signal handler may call it.
void give_name_back(const char* path, const char* kept);
