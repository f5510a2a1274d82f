// pc98view: the virtual PC-9801's monitor and keyboard, or one frame of its screen as a PNG.
//
//   pc98view [--scale N] [--no-aspect] [--fullscreen]   the window, at 56.42 Hz
//   pc98view --once FILE                                one frame as an indexed PNG, no window
#include "frame.h"
#include "window.h"

#include "common/png_io.h"
#include "common/screen_open.h"
#include "pc98/device_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: pc98view [--scale N] [--no-aspect] [--fullscreen]\n"
    "       pc98view --once FILE.png\n"
    "Shows the virtual PC-9801 screen ($PC98_SCREEN, or ~/.pc98screen) in a window, in the\n"
    "monitor's 4:3 shape at the largest whole scale that fits (--scale N: 1 to 8;\n"
    "--no-aspect: the 640 x 400 pixels as they are). Keys typed in the window go to the\n"
    "machine. The viewer's own keys: Alt+A aspect, Alt+1..Alt+4 scale, Alt+S snapshot\n"
    "(pc98view-NNN.png in the current directory), Alt+Enter or F11 full screen, Alt+Q quit.\n"
    "--once writes one frame, text layer and lit cursor included, to FILE.png (- for\n"
    "standard output) without a window.\n";

[[noreturn]] void usage_error(const std::string& why) {
    std::cerr << "pc98view: " << why << "\n" << kUsage;
    std::exit(1);
}

// Writes one frame of the screen to a PNG file.
int write_once(const std::string& path) {
    std::string error;
    const ScreenDevice& s = screen_device_read_only_or_exit();
    IndexedImage frame = monitor_frame(s, monitor_font(), TextBlink{});
    drop_unused_colours(frame);
    if (write_indexed_png(path, frame, error)) return 0;
    std::cerr << "pc98view: " << path << ": " << error << "\n";
    return 1;
}

// The device path, as the title names it.
std::string device_path() {
    char path[PATH_MAX];
    return screen_device_path(path, sizeof path) == kDevicePathFormed ? path : "the screen device";
}

// Opens the window on the device: writable for the key buffer, the only thing a viewer
// writes; a device this user may only read is shown all the same, without keys.
int open_window(const WindowOptions& options) {
    char message[4608];
    if (ScreenDevice* s = screen_device_open(message, sizeof message))
        return run_window(*s, &s->keys, device_path(), options);
    const ScreenDevice& s = screen_device_read_only_or_exit();
    std::fprintf(stderr, "pc98view: the device is read-only here: keys typed in the window go nowhere\n");
    return run_window(s, nullptr, device_path(), options);
}

int run(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::cout << kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--once") {
        if (args.size() != 2 || args[1].empty()) usage_error("--once takes one FILE");
        return write_once(args[1]);
    }
    WindowOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-aspect") {
            options.aspect = false;
        } else if (args[i] == "--fullscreen") {
            options.fullscreen = true;
        } else if (args[i] == "--scale") {
            if (++i == args.size()) usage_error("--scale needs a number");
            char* end = nullptr;
            const long n = std::strtol(args[i].c_str(), &end, 10);
            if (args[i].empty() || *end || n < 1 || n > kMaxViewScale)
                usage_error("--scale takes a number from 1 to " + std::to_string(kMaxViewScale));
            options.scale = static_cast<int>(n);
        } else {
            usage_error("unexpected argument '" + args[i] + "'");
        }
    }
    return open_window(options);
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
