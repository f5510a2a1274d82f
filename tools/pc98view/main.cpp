// pc98view: a live window on the virtual PC-9801 screen, or one frame of it as a PNG.
//
//   pc98view                 the window, redrawn at 56.42 Hz while other programs draw
//   pc98view --once FILE     one frame as an indexed PNG, no window ("-" is standard output)
#include "frame.h"
#include "window.h"

#include "common/png_io.h"
#include "common/screen_open.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: pc98view [--once FILE.png]\n"
    "Shows the virtual PC-9801 screen ($PC98_SCREEN, or ~/.pc98screen) in a window.\n"
    "Keys: q or Escape quits, a toggles the 4:3 aspect, 1..4 set the scale,\n"
    "s saves pc98view-NNN.png in the current directory.\n"
    "--once writes one frame to FILE.png (- for standard output) without a window.\n";

// Writes one frame of the screen to a PNG file.
int write_once(const std::string& path) {
    std::string error;
    if (write_indexed_png(path, screen_frame(screen_device_read_only_or_exit()), error)) return 0;
    std::cerr << "pc98view: " << path << ": " << error << "\n";
    return 1;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) return run_window(screen_device_read_only_or_exit());
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() == 2 && args[0] == "--once" && !args[1].empty()) return write_once(args[1]);
    std::cerr << "pc98view: unexpected arguments\n" << kUsage;
    return 1;
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
