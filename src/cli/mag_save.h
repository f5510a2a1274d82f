// MAG save through an external saver program.
#pragma once

#include "base/picture.h"
#include "base/settings.h"

#include <string>

// Runs the saver on the area of the last picture with the MAG file name of the picture
// file at `path`, waits for it, then deletes `rgb_path`. Nothing is reported.
void run_mag_saver(const Settings& settings, const Picture& picture, const char* rgb_path, const std::string& path);
