// pngdsave: saves an area of the screen device as an indexed PNG file, with the
// palette from the ".RGB" file beside it. Run by zrvl under -Epngdsave; its command
// line is magdsave's, and NAME.MAG becomes NAME.PNG.
#include "png/png_io.h"
#include "render/pixel_shape.h"
#include "render/screen_image.h"
#include "host/program_exit.h"
#include "host/shown_name.h"
#include "saver/saver_command.h"

#include <cstdio>
#include <string>

constexpr ToolUsage kTool = {"pngdsave",
    "usage: pngdsave -sX1,Y1,X2,Y2 NAME.MAG\n"
    "Saves the screen area from (X1,Y1) to (X2,Y2), inclusive, as the indexed PNG file\n"
    "NAME.PNG, in the palette of NAME.RGB (or of the palette registers without one).\n"
    "zrvl -Epngdsave runs it after each picture file. --help, -h: this text; --version: the version.\n"};

int main(int argc, char** argv) {
    SaverCommand command = saver_command_or_exit(argc, argv, kTool);
    const std::string png_name = replace_extension(command.name, ".PNG");
    const std::string area = argv[1];
    if (!clip_to_screen(command)) {
        std::fprintf(stderr, "pngdsave: the area %s lies off the screen; %s not written\n", area.c_str() + 2,
                     shown_name(png_name).c_str());
        return 1;
    }
    const ScreenDevice& s = screen_device_read_only_or_exit();
    const Palette palette = saver_palette(s, command.name);
    IndexedImage image = screen_area_image(s, command.x1, command.y1, command.x2, command.y2, palette);
    image.has_offset = true;  // so that zrvpack --at png puts the area back where it was
    image.offset_x = command.x1, image.offset_y = command.y1;
    set_pixel_shape(image, PS_SQUARE);  // the machine's own pixels
    if (Status written = write_indexed_png(png_name, image); !written.ok()) {
        std::fprintf(stderr, "pngdsave: cannot write %s: %s\n", shown_name(png_name).c_str(), written.error.c_str());
        return 1;
    }
    return 0;
}
