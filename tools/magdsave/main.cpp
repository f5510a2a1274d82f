// magdsave: saves an area of the screen device as a 16-colour MAG file, with the
// palette from the ".RGB" file beside it. Run by zrvl under -M.
#include "host/file_replace.h"
#include "render/screen_image.h"
#include "mag_encoder/mag_encode.h"
#include "host/program_exit.h"
#include "host/shown_name.h"
#include "saver/saver_command.h"

#include <cstdio>
#include <string>
#include <vector>

constexpr ToolUsage kTool = {"magdsave",
    "usage: magdsave -sX1,Y1,X2,Y2 NAME.MAG\n"
    "Saves the screen area from (X1,Y1) to (X2,Y2), inclusive, as the 16-colour MAG file\n"
    "NAME.MAG, in the palette of NAME.RGB (or of the palette registers without one).\n"
    "zrvl -M runs it after each picture file. --help, -h: this text; --version: the version.\n"};

int main(int argc, char** argv) {
    SaverCommand command = saver_command_or_exit(argc, argv, kTool);
    const std::string area = argv[1];
    if (!clip_to_screen(command)) {
        std::fprintf(stderr, "magdsave: the area %s lies off the screen; %s not written\n", area.c_str() + 2,
                     shown_name(command.name).c_str());
        return 1;
    }
    // MAG keeps whole bytes of 8 pixels.
    command.x1 &= ~7;
    command.x2 |= 7;

    const ScreenDevice& s = screen_device_read_only_or_exit();
    const Palette palette = saver_palette(s, command.name);
    const IndexedImage image = screen_area_image(s, command.x1, command.y1, command.x2, command.y2, palette);
    const std::vector<uint8_t> mag = mag_encode(image, command.x1, command.y1);
    if (Status written = replace_file(command.name, mag.data(), mag.size()); !written.ok()) {
        std::fprintf(stderr, "magdsave: cannot write %s: %s\n", shown_name(command.name).c_str(), written.error.c_str());
        return 1;
    }
    return 0;
}
