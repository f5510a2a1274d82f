// pc98view: the virtual PC-9801's monitor and keyboard, or one frame of its screen as a PNG.
//
//   pc98view [--scale N] [--aspect 1:1|4:3] [--no-text] [--fullscreen]   the window, at 56.42 Hz
//   pc98view --once FILE [--aspect 1:1|4:3] [--no-text]                   one frame as an indexed PNG, no window
#include "frame.h"
#include "window.h"

#include "command_line/command_line.h"
#include "host/device_file.h"
#include "host/program_exit.h"
#include "host/shown_name.h"
#include "host/unifont.h"
#include "png/png_io.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char kUsage[] =
    "usage: pc98view [--scale N] [--aspect 1:1|4:3] [--no-text] [--fullscreen]\n"
    "       pc98view --once FILE.png [--aspect 1:1|4:3] [--no-text]\n"
    "Shows the virtual PC-9801 screen ($PC98_SCREEN, or ~/.pc98screen) in a window, its\n"
    "pixels square as the machine's monitor shows them (--aspect 1:1, the default) or in\n"
    "the 4:3 stretch of a television-shaped tube (--aspect 4:3), at the largest whole\n"
    "scale that fits the display (--scale N: 1 to 8, no larger than fits). --no-text starts\n"
    "with the text layer hidden. Keys typed in the window go to the machine; a .ZRV or .P\n"
    "file dropped on it is shown as zrvl -C -K FILE shows it. The viewer's own keys: Alt+A\n"
    "aspect, Alt+T text layer, Alt+1..Alt+4 scale, Alt+S snapshot (pc98view-NNN.png in the\n"
    "current directory), Alt+R recording (pc98view-DATE-TIME.gif there), Alt+Enter or F11\n"
    "full screen, Alt+Q quit.\n"
    "--once writes one frame, text layer and lit cursor included, to FILE.png (- for\n"
    "standard output) without a window. --scale=N, --aspect=S and --once=FILE are the same\n"
    "as the two-word forms. -h, --help: this text; --version: the version.\n";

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
int write_once(const std::string& path, const WindowOptions& options) {
    const ScreenDevice& s = screen_device_read_only_or_exit();
    const GlyphFont font = options.text_layer ? text_glyphs() : GlyphFont{};
    const IndexedImage frame = monitor_frame(s, options.text_layer ? &font : nullptr, TextBlink{}, options.shape);
    const Status written = write_indexed_png(path, frame);
    if (written.ok()) return 0;
    std::cerr << "pc98view: " << shown_name(path) << ": " << shown_name(written.error) << "\n";
    return 1;
}

// Opens the window on the device: writable for the key buffer, the only thing a viewer
// writes; a device this user may only read is shown all the same, without keys.
int open_window(WindowOptions options) {
    std::string path;
    if (const Status formed = screen_device_path(path); !formed.ok()) exit_on_failure(formed, 2);
    WatchedDevice device;
    if (const Status opened = watch_device(path, device); !opened.ok()) exit_on_failure(opened, 2);
    const GlyphFont font = text_glyphs();
    options.font = &font;
    const int code = run_window(device, options);
    unwatch_device(device);
    return code;
}

int run(int argc, char** argv) {
    WindowOptions options;
    std::string once;
    bool window_options = false;
    OptionWalk walk(argc, argv, kTool, "",
                    {{"once", required_argument, nullptr, 'o'},
                     {"scale", required_argument, nullptr, 's'},
                     {"aspect", required_argument, nullptr, 'a'},
                     {"no-text", no_argument, nullptr, 't'},
                     {"fullscreen", no_argument, nullptr, 'f'}});
    while (const int option = walk.next()) {
        const std::string& v = walk.value();
        if (option == kOperand) walk.usage_error("unexpected argument '" + v + "'");
        if (option == 'o') {
            if (v.empty()) walk.usage_error("--once takes a FILE");
            once = v;
        } else if (option == 'a') {
            options.shape = aspect_value(walk);
        } else if (option == 't') {
            options.text_layer = false;
        } else if (option == 's') {
            window_options = true;
            int n = 0;
            const auto [end, failure] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (v.empty() || failure != std::errc{} || end != v.data() + v.size() || n < 1 || n > kMaxViewScale)
                walk.usage_error("--scale takes a number from 1 to " + std::to_string(kMaxViewScale));
            options.scale = n;
        } else {
            window_options = true;
            options.fullscreen = true;
        }
    }
    if (once.empty()) return open_window(options);
    if (window_options) walk.usage_error("--once takes no window options (--scale, --fullscreen)");
    return write_once(once, options);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
