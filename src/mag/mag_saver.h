// MAG save through an external saver program.
#pragma once

#include "base/settings.h"
#include "base/load_state.h"

#include <string>

// Runs the saver on the area of the last picture, waits for it, then deletes rgb_path.
void run_mag_saver(const Settings& settings, const LoadState& state, const std::string& path);
