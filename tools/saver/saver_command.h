// What the savers run by the loader share: their command line "-sX1,Y1,X2,Y2 NAME",
// the area clipped to the screen, and the palette file beside the output.
#pragma once

#include "base/palette.h"
#include "command_line/command_line.h"
#include "pc98/screen.h"

#include <string>

struct SaverCommand {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // pixel area, right and bottom inclusive
    std::string name;                    // the output file as given
};

// Takes exactly the two arguments "-sX1,Y1,X2,Y2" and a file name, the loader's call, or
// --help, -h or --version alone; anything else is a usage error.
SaverCommand saver_command_or_exit(int argc, char** argv, const ToolUsage& tool);

// Clips the area to the 640 x 400 screen; false when nothing is left of it.
bool clip_to_screen(SaverCommand& command);

// The name with its extension (from the last dot of the file part) replaced by `extension`.
std::string replace_extension(const std::string& name, const std::string& extension);

// The undimmed palette from the ".RGB" file beside the name, or the palette registers
// when that file is missing or shorter than 48 bytes.
Palette saver_palette(const ScreenDevice& s, const std::string& name);
