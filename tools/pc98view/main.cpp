// pc98view: the virtual PC-9801's monitor and keyboard, or one frame of its screen as a PNG.
//
//   pc98view [--scale N] [--aspect|--no-aspect] [--fullscreen]   the window, at 56.42 Hz
//   pc98view --once FILE                                          one frame as an indexed PNG, no window
#include "frame.h"
#include "window.h"

#include "command_line/command_line.h"
#include "host/device_file.h"
#include "host/program_exit.h"
#include "host/unifont.h"
#include "png/png_io.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char kUsage[] =
    "usage: pc98view [--scale N] [--aspect|--no-aspect] [--fullscreen]\n"
    "       pc98view --once FILE.png\n"
    "Shows the virtual PC-9801 screen ($PC98_SCREEN, or ~/.pc98screen) in a window, in the\n"
    "monitor's 4:3 shape (--aspect, the default) at the largest whole scale that fits\n"
    "(--scale N: 1 to 8; --no-aspect: the 640 x 400 pixels as they are). Keys typed in the\n"
    "window go to the machine. The viewer's own keys: Alt+A aspect, Alt+1..Alt+4 scale,\n"
    "Alt+S snapshot (pc98view-NNN.png in the current directory), Alt+Enter or F11 full\n"
    "screen, Alt+Q quit.\n"
    "--once writes one frame, text layer and lit cursor included, to FILE.png (- for\n"
    "standard output) without a window. --scale=N and --once=FILE are the same as the\n"
    "two-word forms. -h, --help: this text; --version: the version.\n";

constexpr ToolUsage kTool = {"pc98view", kUsage};

// The text layer's glyphs; without them one line on standard error, and the text layer
// shows its cells and cursor without characters.
GlyphFont text_glyphs() {
    GlyphFont font;
    if (Status loaded = load_unifont(font); !loaded.ok())
        std::fprintf(stderr, "pc98view: %s: the text screen shows no characters\n", loaded.error.c_str());
    return font;
}

// Writes one frame of the screen to a PNG file.
int write_once(const std::string& path) {
    const ScreenDevice& s = screen_device_read_only_or_exit();
    IndexedImage frame = monitor_frame(s, text_glyphs(), TextBlink{});
    drop_unused_colours(frame);
    const Status written = write_indexed_png(path, frame);
    if (written.ok()) return 0;
    std::cerr << "pc98view: " << path << ": " << written.error << "\n";
    return 1;
}

// The device path, as the title names it.
std::string device_path() {
    std::string path;
    return screen_device_path(path).ok() ? path : "the screen device";
}

// Opens the window on the device: writable for the key buffer, the only thing a viewer
// writes; a device this user may only read is shown all the same, without keys.
int open_window(WindowOptions options) {
    const GlyphFont font = text_glyphs();
    options.font = &font;
    ScreenDevice* writable = nullptr;
    if (screen_device_open(writable).ok()) return run_window(*writable, &writable->keys, device_path(), options);
    const ScreenDevice& s = screen_device_read_only_or_exit();
    std::fprintf(stderr, "pc98view: the device is read-only here: keys typed in the window go nowhere\n");
    return run_window(s, nullptr, device_path(), options);
}

int run(int argc, char** argv) {
    WindowOptions options;
    std::string once;
    bool window_options = false;
    OptionWalk walk(argc, argv, kTool, "",
                    {{"once", required_argument, nullptr, 'o'},
                     {"scale", required_argument, nullptr, 's'},
                     {"aspect", no_argument, nullptr, 'a'},
                     {"no-aspect", no_argument, nullptr, 'n'},
                     {"fullscreen", no_argument, nullptr, 'f'}});
    while (const int option = walk.next()) {
        const std::string& v = walk.value();
        if (option == kOperand) walk.usage_error("unexpected argument '" + v + "'");
        if (option == 'o') {
            if (v.empty()) walk.usage_error("--once takes a FILE");
            once = v;
            continue;
        }
        window_options = true;
        if (option == 's') {
            int n = 0;
            const auto [end, failure] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (v.empty() || failure != std::errc{} || end != v.data() + v.size() || n < 1 || n > kMaxViewScale)
                walk.usage_error("--scale takes a number from 1 to " + std::to_string(kMaxViewScale));
            options.scale = n;
        } else if (option == 'a' || option == 'n') {
            options.aspect = option == 'a';
        } else {
            options.fullscreen = true;
        }
    }
    if (once.empty()) return open_window(options);
    if (window_options) walk.usage_error("--once takes no window options");
    return write_once(once);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
