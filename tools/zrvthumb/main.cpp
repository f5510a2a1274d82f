// zrvthumb: a PNG thumbnail of the screen a .ZRV or .P picture file leaves, for the file
// managers' thumbnailers (share/thumbnailers/zrvl.thumbnailer runs it).
#include "thumbnail_scale.h"

#include "command_line/command_line.h"
#include "file_screen/file_screen.h"
#include "input_file/image_input.h"
#include "input_file/input_file.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultSize = 256;
constexpr int kMaxSize = 4096;

constexpr ToolUsage kTool = {"zrvthumb",
    "usage: zrvthumb [-s SIZE] INPUT OUTPUT\n"
    "Writes the PNG file OUTPUT (- for standard output): the screen that zrvl -C INPUT\n"
    "leaves, its longer side SIZE pixels (1..4096, default 256; never more than 640),\n"
    "its pixels square. No screen device is used; nothing is printed unless it fails.\n"
    "INPUT may be IMAGE::PATH, a file inside a PC-98 disk image.\n"
    "  -s, --size SIZE  the longer side\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"};

struct Request {
    int size = kDefaultSize;
    std::vector<std::string> files;  // INPUT, OUTPUT
};

// Reads the command line; a usage error ends the program.
Request read_request(int argc, char** argv) {
    Request r;
    OptionWalk walk(argc, argv, kTool, "s:", {{"size", required_argument, nullptr, 's'}});
    while (const int option = walk.next()) {
        if (option == kOperand) r.files.push_back(walk.value());
        else r.size = walk.number("--size", 1, kMaxSize);
    }
    if (r.files.size() != 2) walk.usage_error(r.files.size() < 2 ? "INPUT and OUTPUT are needed" : "too many files");
    return r;
}

// Prints "zrvthumb: what: why" and gives the failing exit code.
int fail(const std::string& what, const std::string& why) {
    std::fprintf(stderr, "zrvthumb: %s: %s\n", what.c_str(), why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) try {
    const Request r = read_request(argc, argv);
    const std::string &input = r.files[0], &output = r.files[1];
    std::vector<uint8_t> bytes;
    if (Status read = read_input(input, kDesktopInputBytes, kDesktopTooLarge, bytes); !read.ok())
        return fail(input, read.error);
    IndexedImage screen;
    if (Status shown = file_screen_image(bytes.data(), bytes.size(), screen); !shown.ok())
        return fail(input, shown.error);
    IndexedImage thumbnail;
    const ThumbnailSize size = thumbnail_size(screen.width, screen.height, r.size);
    thumbnail.width = size.width, thumbnail.height = size.height;
    set_pixel_shape(thumbnail, PS_SQUARE);
    if (Status written = write_rgb_png(output, thumbnail, scale_down(screen, size)); !written.ok())
        return fail(output, written.error);
    return 0;
} catch (const std::bad_alloc&) {
    std::fputs("zrvthumb: out of memory\n", stderr);
    return 1;
}
