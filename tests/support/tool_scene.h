// A test directory with a screen device of its own, where the tools run: the device is
// set through PC98_SCREEN, files are named inside the directory, and what the loader
// shows is read back as a screen dump.
#pragma once

#include "support/process.h"

#include <cstdint>
#include <string>
#include <vector>

// A screen dump's size: planes 0..3 of 32,000 bytes each, then the 48 palette register bytes.
inline constexpr size_t kDumpPlaneBytes = 32000;
inline constexpr size_t kDumpBytes = 4 * kDumpPlaneBytes + 48;

struct ToolScene {
    TempDir dir;
    std::string device = dir.file("screen");

    // Runs a tool of build/bin in the directory, on the device, with no standard input.
    ProcessResult run(const std::string& tool, const std::vector<std::string>& args) const;
    // Loads the dump into the device, shows the file with zrvl and returns the dump after it.
    std::string show_on(const std::string& start, const std::string& file) const;
};

// A screen dump of random planes and palette register bytes (any values 0..255).
std::string random_dump(uint32_t seed);

// The colour index of pixel (x, y) in a screen dump.
int dump_pixel(const std::string& dump, int x, int y);
// Sets pixel (x, y) of a screen dump to the colour index.
void set_dump_pixel(std::string& dump, int x, int y, int index);
