// MAG save through an external saver program.
#pragma once

#include "base/picture.h"
#include "base/settings.h"
#include "cli/run_file.h"

#include <string>

// Runs the saver on the area of the last picture with the MAG file name of the picture
// file at `path`, waits for it, then ends the palette file written for it
// (saver_palette_end: removed, a user's own file of its name back). Nothing is reported.
void run_mag_saver(const Settings& settings, const Picture& picture, RunFile& file, const std::string& path);
