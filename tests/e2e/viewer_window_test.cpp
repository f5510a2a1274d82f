// pc98view as a person uses it: a real window under Xvfb, its pixels captured from the X
// server, keys pressed in it with xdotool, the loader waiting on a pseudo-terminal.
#include "pc98/screen.h"
#include "support/console_texts.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/screen_pixels.h"
#include "support/pty.h"
#include "support/row_name.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whether a test can run an X server here.
bool have_x_tools() {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xwd"})
        if (!file_exists(tool)) return false;
    return true;
}

// A device directory with a picture in it, an X server, and the programs started on them.
struct Desk {
    Desk() { write_file(dev.dir.file("A.ZRV"), tiny_zrv(0, 0, std::string("\xab\0\0\0", 4))); }
    ScreenDevice& screen() { return dev.screen(); }
    std::map<std::string, std::string> env() const { return {{"PC98_SCREEN", dev.device}, {"DISPLAY", x.name()}}; }
    ProcessResult run(const std::string& program, const std::vector<std::string>& args) const {
        return dev.run(program, args);
    }
    // Starts the viewer and finds its window.
    bool open_viewer(const std::vector<std::string>& args) {
        viewer.start("pc98view", args, dev.dir.path, env());
        window = x.find_window("^pc98view: ");
        return !window.empty();
    }
    // pc98screen png [args] as pixels.
    RgbPicture screen_png(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"png", dev.dir.file("expected.png")};
        all.insert(all.end(), args.begin(), args.end());
        const ProcessResult r = run("pc98screen", all);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        RgbPicture pixels;
        EXPECT_TRUE(read_png_rgb(dev.dir.file("expected.png"), pixels));
        return pixels;
    }
    // Waits up to 5 s for the window to show what `expected` holds on the lines from y0 to y1 - 1.
    bool window_shows(const RgbPicture& expected, int y0 = 0, int y1 = kScreenHeight) const {
        for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            if (same_lines(x.capture(window), expected, y0, y1)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }
    static bool same_lines(const RgbPicture& a, const RgbPicture& b, int y0, int y1) {
        if (a.width != b.width || a.height != b.height) return false;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.at(x, y) != b.at(x, y)) return false;
        return true;
    }
    // Waits up to 5 s for the window's title to say `what`, or to stop saying it.
    bool title_says(const std::string& what, bool says) const {
        for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            if ((x.window_title(window).find(what) != std::string::npos) == says) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }
    DeviceDir dev;
    XDisplay x;
    TerminalProgram viewer;
    std::string window;
};

// Graphics of all 16 colours, a palette of 16 distinct colours, the display switched on.
void draw_colour_bars(ScreenDevice& s) {
    s.graphics_on = 1;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) set_pixel(s, x, y, ((x / 40) ^ (y / 25)) & 15);
    for (int n = 0; n < 16; ++n) palette_set_entry(s, n, uint8_t(n), uint8_t(15 - n), uint8_t((n * 5) & 15));
}

class ViewerWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!have_x_tools()) GTEST_SKIP() << "Xvfb, xdotool or xwd missing (scripts/setup installs them)";
        ASSERT_TRUE(desk.x.ok()) << "Xvfb did not start";
    }
    Desk desk;
};

TEST_F(ViewerWindow, AtScale1WithoutAspectTheWindowIsThePngPixelForPixel) {
    draw_colour_bars(desk.screen());
    text_screen_off(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "1", "--no-aspect"}));
    const RgbPicture expected = desk.screen_png({});
    ASSERT_EQ(expected.width, 640);
    EXPECT_TRUE(desk.window_shows(expected));
    // A change appears, and so does every palette step.
    palette_set_entry(desk.screen(), 3, 15, 15, 15);
    EXPECT_TRUE(desk.window_shows(desk.screen_png({})));
}

TEST_F(ViewerWindow, TheTextLayerIsPngTextPixelForPixel) {
    draw_colour_bars(desk.screen());
    const ProcessResult r = desk.run("zrvl", {"-I", "A.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    desk.screen().text.cursor_shown = 0;  // no blinking cursor in the comparison
    ASSERT_TRUE(desk.open_viewer({"--scale", "1", "--no-aspect"}));
    EXPECT_TRUE(desk.window_shows(desk.screen_png({"--text"})));
}

// -T: the text layer is gone while the run waits, with the function-key row, and back after.
TEST_F(ViewerWindow, UnderTTheTextLayerIsGoneWhileTheRunLastsAndBackAfter) {
    draw_colour_bars(desk.screen());
    desk.run("zrvl", {"A.ZRV"});  // some text on the screen, the function-key row shown
    ASSERT_TRUE(desk.open_viewer({"--scale", "1", "--no-aspect"}));
    TerminalProgram loader;
    loader.start("zrvl", {"-T", "-K", "A.ZRV"}, desk.dev.dir.path, desk.env());
    ASSERT_TRUE(loader.wait_for_key_wait());
    EXPECT_TRUE(desk.window_shows(desk.screen_png({})));  // graphics alone
    EXPECT_TRUE(desk.title_says("text screen hidden", true));
    EXPECT_TRUE(desk.title_says("waiting for a key", true));
    desk.x.press(desk.window, {"space"});
    EXPECT_EQ(loader.finish(), 0);
    // The text and the function-key row are back; the cursor's row blinks and is left out.
    const int cursor_top = desk.screen().text.cursor_row * kCellHeight;
    const RgbPicture with_text = desk.screen_png({"--text"});
    EXPECT_TRUE(desk.window_shows(with_text, 0, cursor_top));
    EXPECT_TRUE(desk.window_shows(with_text, cursor_top + kCellHeight, kScreenHeight));
    EXPECT_TRUE(desk.title_says("waiting for a key", false));
}

TEST_F(ViewerWindow, TheTitleNamesTheDeviceAndWhatHolds) {
    ASSERT_TRUE(desk.open_viewer({}));
    EXPECT_TRUE(desk.title_says("pc98view: " + desk.dev.device, true));
    EXPECT_TRUE(desk.title_says("graphics display off", true));  // power-on
    desk.screen().graphics_on = 1;
    EXPECT_TRUE(desk.title_says("graphics display off", false));
    ASSERT_EQ(desk.run("pc98screen", {"machine", "hires"}).exit_code, 0);
    EXPECT_TRUE(desk.title_says("high-resolution machine", true));
}

struct WindowKeyCase {
    const char* name;
    std::vector<std::string> keys;  // xdotool key names
    int exit_code;
};

class ViewerKeys : public ViewerWindow, public testing::WithParamInterface<WindowKeyCase> {};

TEST_P(ViewerKeys, AKeyInTheWindowEndsTheLoadersWaitCtrlCBreaksIt) {
    const WindowKeyCase& c = GetParam();
    ASSERT_TRUE(desk.open_viewer({}));
    TerminalProgram loader;
    loader.start("zrvl", {"-K", "A.ZRV"}, desk.dev.dir.path, desk.env());
    ASSERT_TRUE(loader.wait_for_key_wait());
    desk.x.press(desk.window, c.keys);
    EXPECT_EQ(loader.finish(), c.exit_code);
    EXPECT_EQ(loader.out().find(kBreakOnTty) != std::string::npos, c.exit_code == 1) << loader.out();
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerKeys,
                         testing::Values(WindowKeyCase{.name = "letter", .keys = {"x"}, .exit_code = 0},
                                         WindowKeyCase{.name = "enter", .keys = {"Return"}, .exit_code = 0},
                                         WindowKeyCase{.name = "escape_belongs_to_the_machine", .keys = {"Escape"},
                                                       .exit_code = 0},
                                         WindowKeyCase{.name = "ctrl_c", .keys = {"ctrl+c"}, .exit_code = 1}),
                         RowName());

// Keys pressed in the window reach the key buffer as the machine's codes.
TEST_F(ViewerWindow, KeysBecomeTheMachinesCodes) {
    ASSERT_TRUE(desk.open_viewer({}));
    desk.x.press(desk.window, {"a", "shift+b", "Return", "BackSpace", "Tab", "Escape", "ctrl+a", "ctrl+z", "alt+x"});
    std::string codes;
    for (auto end = Clock::now() + std::chrono::seconds(5); codes.size() < 8 && Clock::now() < end;) {
        const int code = key_queue_take(desk.screen().keys);
        if (code >= 0) codes += static_cast<char>(code);
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(codes, std::string("aB\r\b\t\x1b\x01\x1a"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(key_queue_take(desk.screen().keys), -1);  // Alt+X is the viewer's, and no command
}

// Keys typed before the wait began are dropped by it, as the terminal's are.
TEST_F(ViewerWindow, KeysTypedAheadInTheWindowAreDroppedByTheWait) {
    ASSERT_TRUE(desk.open_viewer({}));
    desk.x.press(desk.window, {"ctrl+c", "a"});
    for (auto end = Clock::now() + std::chrono::seconds(5); key_queue_count(desk.screen().keys) < 2 && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(key_queue_count(desk.screen().keys), 2);
    TerminalProgram loader;
    loader.start("zrvl", {"-K", "A.ZRV"}, desk.dev.dir.path, desk.env());
    ASSERT_TRUE(loader.wait_for_key_wait());
    EXPECT_EQ(key_queue_count(desk.screen().keys), 0);
    desk.x.press(desk.window, {"y"});
    EXPECT_EQ(loader.finish(), 0);
    EXPECT_EQ(loader.out().find(kBreakOnTty), std::string::npos) << loader.out();
}

// The box of a capture's pixels that are not black: left, top, width, height.
std::array<int, 4> lit_box(const RgbPicture& w) {
    int x0 = w.width, y0 = w.height, x1 = -1, y1 = -1;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x)
            if (w.at(x, y) != std::array<uint8_t, 3>{0, 0, 0}) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// A white screen: graphics on, every pixel colour 0 in white, no text.
void paint_white(ScreenDevice& s) {
    s.graphics_on = 1;
    palette_set_entry(s, 0, 15, 15, 15);
    text_screen_off(s);
}

TEST_F(ViewerWindow, OpensIn43AtTheLargestWholeScaleAndKeeps43WhenResized) {
    paint_white(desk.screen());
    ASSERT_TRUE(desk.open_viewer({}));
    // 1280 x 1024 fits 640 x 480 twice.
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (lit_box(desk.x.capture(desk.window)) == std::array<int, 4>{0, 0, 1280, 960}) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(lit_box(desk.x.capture(desk.window)), (std::array<int, 4>{0, 0, 1280, 960}));

    struct Size {
        int width, height;
        std::array<int, 4> picture;  // left, top, width, height: the largest 4:3 inside, centred
    };
    for (const Size& size : {Size{1000, 600, {100, 0, 800, 600}}, Size{500, 700, {0, 162, 500, 375}}}) {
        desk.x.tool({"xdotool", "windowsize", "--sync", desk.window, std::to_string(size.width),
                     std::to_string(size.height)});
        std::array<int, 4> box{};
        for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            const RgbPicture w = desk.x.capture(desk.window);
            if (w.width == size.width && (box = lit_box(w)) == size.picture) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        EXPECT_EQ(box, size.picture) << size.width << " x " << size.height;
    }
}

// The window's options, in either form and any order, the last of --aspect and
// --no-aspect counting: the picture's box in the window they open.
struct WindowShape {
    std::string name;
    std::vector<std::string> args;
    std::array<int, 4> picture;  // left, top, width, height
};

class ViewerOptions : public ViewerWindow, public testing::WithParamInterface<WindowShape> {};

TEST_P(ViewerOptions, ShapeTheWindow) {
    paint_white(desk.screen());
    ASSERT_TRUE(desk.open_viewer(GetParam().args));
    std::array<int, 4> box{};
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if ((box = lit_box(desk.x.capture(desk.window))) == GetParam().picture) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(box, GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ViewerOptions,
    testing::Values(WindowShape{.name = "aspect", .args = {"--aspect", "--scale=1"}, .picture = {0, 0, 640, 480}},
                    WindowShape{.name = "no aspect", .args = {"--scale", "1", "--no-aspect"},
                                .picture = {0, 0, 640, 400}},
                    WindowShape{.name = "aspect after no aspect", .args = {"--no-aspect", "--scale=1", "--aspect"},
                                .picture = {0, 0, 640, 480}},
                    WindowShape{.name = "scale 2 without aspect", .args = {"--no-aspect", "--scale=2"},
                                .picture = {0, 0, 1280, 800}}),
    RowName());

TEST_F(ViewerWindow, AltSSavesWhatTheWindowShowsInItsShape) {
    paint_white(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (lit_box(desk.x.capture(desk.window))[2] == 640) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    desk.x.press(desk.window, {"alt+s"});
    RgbPicture snapshot;
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (read_png_rgb(desk.dev.dir.file("pc98view-001.png"), snapshot)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(snapshot.width, 640);
    EXPECT_EQ(snapshot.height, 480);
    EXPECT_EQ(lit_box(snapshot), (std::array<int, 4>{0, 0, 640, 480}));
    EXPECT_EQ(key_queue_count(desk.screen().keys), 0);  // the viewer's keys are not the machine's
}

TEST_F(ViewerWindow, OpeningAndClosingViewersNeverChangesTheDevice) {
    draw_colour_bars(desk.screen());
    desk.run("zrvl", {"-I", "A.ZRV"});
    const std::string before = read_file(desk.dev.device);
    ASSERT_TRUE(desk.open_viewer({}));
    TerminalProgram second;
    second.start("pc98view", {"--no-aspect"}, desk.dev.dir.path, desk.env());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    desk.x.press(desk.window, {"alt+q"});
    EXPECT_EQ(desk.viewer.finish(), 0);
    const std::string other = desk.x.find_window("^pc98view: ");
    ASSERT_FALSE(other.empty());
    desk.x.close(other);  // closing the window quits too
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(read_file(desk.dev.device), before);
}

struct NoDisplayCase {
    const char* name;
    std::map<std::string, std::string> env;
};

class ViewerWithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

// Without a display the viewer says so in one line and exits 1 (the time limit catches a
// hang); --once works there all the same.
TEST_P(ViewerWithoutDisplay, OneLineExitOneAndOnceStillWorks) {
    TempDir dir;
    ProcessOptions options;
    options.env = GetParam().env;
    options.env["PC98_SCREEN"] = dir.file("screen");
    options.close_stdin = true;
    const std::vector<std::string> unset = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    std::vector<std::string> args = {"2", "env"};
    if (!GetParam().env.count("DISPLAY")) args.insert(args.end(), unset.begin(), unset.end());
    args.push_back(bin_path("pc98view"));
    const ProcessResult r = run_process("/usr/bin/timeout", args, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("pc98view: "), std::string::npos) << r.err;
    args.back() = bin_path("pc98view");
    args.push_back("--once");
    args.push_back(dir.file("frame.png"));
    const ProcessResult once = run_process("/usr/bin/timeout", args, options);
    EXPECT_EQ(once.exit_code, 0) << once.err;
    EXPECT_TRUE(file_exists(dir.file("frame.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, ViewerWithoutDisplay,
    testing::Values(NoDisplayCase{.name = "none_at_all", .env = {}},
                    NoDisplayCase{.name = "no_server_at_the_display", .env = {{"DISPLAY", ":12345"}}},
                    NoDisplayCase{.name = "dummy_driver", .env = {{"SDL_VIDEODRIVER", "dummy"}}},
                    NoDisplayCase{.name = "offscreen_driver", .env = {{"SDL_VIDEODRIVER", "offscreen"}}}),
    RowName());

}  // namespace
