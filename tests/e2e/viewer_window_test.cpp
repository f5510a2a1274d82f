// pc98view as a person uses it: a real window under Xvfb, its pixels captured from the X
// server, keys pressed in it with xdotool, the loader waiting on a pseudo-terminal.
#include "pc98/screen.h"
#include "support/console_texts.h"
#include "support/device_dir.h"
#include "support/gif_file.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/screen_pixels.h"
#include "support/pty.h"
#include "support/row_name.h"
#include "support/viewer_desk.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Graphics of all 16 colours, a palette of 16 distinct colours, the display switched on.
void draw_colour_bars(ScreenDevice& s) {
    s.graphics_on = 1;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) set_pixel(s, x, y, ((x / 40) ^ (y / 25)) & 15);
    for (int n = 0; n < 16; ++n) palette_set_entry(s, n, uint8_t(n), uint8_t(15 - n), uint8_t((n * 5) & 15));
}

using ViewerWindow = ViewerTest;

TEST_F(ViewerWindow, AtScale1TheWindowIsThePngPixelForPixel) {
    draw_colour_bars(desk.screen());
    text_screen_off(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    const RgbPicture expected = desk.screen_png({});
    ASSERT_EQ(expected.width, 640);
    ASSERT_EQ(expected.height, 400);
    EXPECT_TRUE(desk.window_shows(expected));
    // A change appears, and so does every palette step.
    palette_set_entry(desk.screen(), 3, 15, 15, 15);
    EXPECT_TRUE(desk.window_shows(desk.screen_png({})));
}

// The 4:3 stretch at scale 1: the 400 lines filtered linearly to 480, each window line a
// blend of the two screen lines around its centre (as pc98view(1) says), from the pixels
// of pc98screen png.
RgbPicture stretched_to_43(const RgbPicture& screen) {
    RgbPicture out;
    out.width = screen.width;
    out.height = 480;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height);
    for (int v = 0; v < 480; ++v) {
        const double p = std::clamp((v + 0.5) * 400 / 480 - 0.5, 0.0, 399.0);
        const int i = static_cast<int>(std::floor(p));
        const int w = static_cast<int>(std::lround((p - i) * 256));
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = screen.at(x, i)[c], b = screen.at(x, std::min(i + 1, 399))[c];
                out.rgb[static_cast<size_t>(v) * out.width + x][c] = static_cast<uint8_t>((a * (256 - w) + b * w) >> 8);
            }
    }
    return out;
}

TEST_F(ViewerWindow, AtScale1In43TheWindowIsThePngFilteredTo480Lines) {
    draw_colour_bars(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "1", "--aspect", "4:3", "--no-text"}));
    EXPECT_TRUE(desk.window_shows(stretched_to_43(desk.screen_png({})), 0, 480));
    // Alt+A: square pixels, and back.
    desk.x.press(desk.window, {"alt+a"});
    EXPECT_TRUE(desk.window_shows(desk.screen_png({})));
    desk.x.press(desk.window, {"alt+a"});
    EXPECT_TRUE(desk.window_shows(stretched_to_43(desk.screen_png({})), 0, 480));
}

TEST_F(ViewerWindow, TheTextLayerIsPngTextPixelForPixel) {
    draw_colour_bars(desk.screen());
    const ProcessResult r = desk.run("zrvl", {"-I", "A.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    desk.screen().text.cursor_shown = 0;  // no blinking cursor in the comparison
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    EXPECT_TRUE(desk.window_shows(desk.screen_png({"--text"})));
}

// -T: the text layer is gone while the run waits, with the function-key row, and back after.
TEST_F(ViewerWindow, UnderTTheTextLayerIsGoneWhileTheRunLastsAndBackAfter) {
    draw_colour_bars(desk.screen());
    desk.run("zrvl", {"A.ZRV"});  // some text on the screen, the function-key row shown
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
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

// Alt+R records the device, as pc98screen record does, into pc98view-DATE-TIME.gif in the
// current directory, said in the title, until Alt+R again.
TEST_F(ViewerWindow, AltRRecordsTheScreenIntoAGifNamedWithTheTime) {
    draw_colour_bars(desk.screen());
    text_screen_off(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    const RgbPicture before = desk.screen_png({});
    EXPECT_TRUE(desk.window_shows(before));
    desk.x.press(desk.window, {"alt+r"});
    EXPECT_TRUE(desk.title_says("recording pc98view-", true));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    palette_set_entry(desk.screen(), 3, 15, 15, 15);
    const RgbPicture after = desk.screen_png({});
    EXPECT_TRUE(desk.window_shows(after));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    desk.x.press(desk.window, {"alt+r"});
    EXPECT_TRUE(desk.title_says("recording", false));
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator(desk.dev.dir.path))
        if (entry.path().filename().string().rfind("pc98view-", 0) == 0) name = entry.path().filename().string();
    ASSERT_EQ(name.size(), std::string("pc98view-YYYYMMDD-HHMMSS.gif").size()) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".gif");
    const GifRead gif = read_gif(desk.dev.dir.file(name));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_EQ(gif.frames[0].shown.rgb, before.rgb);
    EXPECT_EQ(gif.frames[1].shown.rgb, after.rgb);
    EXPECT_GE(gif.frames[0].delay, 15);
    EXPECT_EQ(key_queue_count(desk.screen().keys), 0);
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
    // Alt+X is the viewer's, and no command: nothing stands between Ctrl+Z and the last x.
    desk.x.press(desk.window, {"a", "shift+b", "Return", "BackSpace", "Tab", "Escape", "ctrl+a", "ctrl+z", "alt+x", "x"});
    EXPECT_EQ(desk.keys_until('x'), std::string("aB\r\b\t\x1b\x01\x1ax"));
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

// Alt+T shows the graphics alone, as an emulator's graphics-only screenshot, and the text
// layer again; --no-text starts without it. The two captures differ exactly by the text
// cells, and a snapshot takes what is shown.
TEST_F(ViewerWindow, AltTHidesAndShowsTheTextLayer) {
    draw_colour_bars(desk.screen());
    ASSERT_EQ(desk.run("zrvl", {"-I", "A.ZRV"}).exit_code, 0);
    desk.screen().text.cursor_shown = 0;  // no blinking cursor in the comparison
    const RgbPicture graphics = desk.screen_png({});
    const RgbPicture with_text = desk.screen_png({"--text"});
    ASSERT_FALSE(same_lines(graphics, with_text, 0, kScreenHeight));
    ASSERT_TRUE(desk.open_viewer({"--scale", "1", "--no-text"}));
    EXPECT_TRUE(desk.window_shows(graphics));
    EXPECT_TRUE(desk.title_says("text layer hidden", true));
    desk.x.press(desk.window, {"alt+s"});
    RgbPicture snapshot;
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (read_png_rgb(desk.dev.dir.file("pc98view-001.png"), snapshot)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_TRUE(same_lines(snapshot, graphics, 0, kScreenHeight));
    desk.x.press(desk.window, {"alt+t"});
    EXPECT_TRUE(desk.window_shows(with_text));
    EXPECT_TRUE(desk.title_says("text layer hidden", false));
    desk.x.press(desk.window, {"alt+t"});
    EXPECT_TRUE(desk.window_shows(graphics));
    EXPECT_EQ(key_queue_count(desk.screen().keys), 0);
}

// A scale the display cannot hold opens at the largest that fits, said once on standard
// error; Alt+1..Alt+4 never make the window larger than the display (1280 x 1024).
TEST_F(ViewerWindow, AWindowNeverOutgrowsTheDisplay) {
    paint_white(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "8"}));
    const auto window_size = [&](int width, int height) {
        for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            const RgbPicture w = desk.x.capture(desk.window);
            if (w.width == width && w.height == height && lit_box(w) == std::array<int, 4>{0, 0, width, height})
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    };
    EXPECT_TRUE(window_size(1280, 800));
    desk.x.press(desk.window, {"alt+1"});
    EXPECT_TRUE(window_size(640, 400));
    desk.x.press(desk.window, {"alt+4"});
    EXPECT_TRUE(window_size(1280, 800));
    desk.x.press(desk.window, {"alt+a"});  // 4:3 at scale 2 still fits
    EXPECT_TRUE(window_size(1280, 960));
    desk.x.press(desk.window, {"alt+q"});
    EXPECT_EQ(desk.viewer.finish(), 0);
    const std::string said = "does not fit the display: opening at scale 2";
    const std::string& out = desk.viewer.out();
    EXPECT_NE(out.find(said), std::string::npos) << out;
    EXPECT_EQ(out.find(said), out.rfind(said)) << out;
}

// The window opens at the largest whole scale of the shape that fits the display and keeps
// the shape when resized: 1280 x 1024 fits 640 x 400 and 640 x 480 twice.
struct OpenedShape {
    std::string name;
    std::vector<std::string> args;
    std::array<int, 4> opened;  // left, top, width, height of the picture
    std::array<int, 4> in_1000_by_600, in_500_by_700;  // the largest of the shape inside, centred
};

class ViewerOpens : public ViewerWindow, public testing::WithParamInterface<OpenedShape> {};

TEST_P(ViewerOpens, AtTheLargestWholeScaleThatFitsAndKeepsItsShapeWhenResized) {
    const OpenedShape& c = GetParam();
    paint_white(desk.screen());
    ASSERT_TRUE(desk.open_viewer(c.args));
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (lit_box(desk.x.capture(desk.window)) == c.opened) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(lit_box(desk.x.capture(desk.window)), c.opened);

    struct Size {
        int width, height;
        std::array<int, 4> picture;
    };
    for (const Size& size : {Size{1000, 600, c.in_1000_by_600}, Size{500, 700, c.in_500_by_700}}) {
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

INSTANTIATE_TEST_SUITE_P(
    Shapes, ViewerOpens,
    testing::Values(OpenedShape{"square_by_default", {}, {0, 0, 1280, 800}, {20, 0, 960, 600}, {0, 194, 500, 312}},
                    OpenedShape{"in_4_3", {"--aspect=4:3"}, {0, 0, 1280, 960}, {100, 0, 800, 600}, {0, 162, 500, 375}}),
    RowName());

// The window's options, in either form and any order, the last --aspect counting: the
// picture's box in the window they open.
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
    testing::Values(WindowShape{.name = "square", .args = {"--scale=1"}, .picture = {0, 0, 640, 400}},
                    WindowShape{.name = "4:3", .args = {"--aspect", "4:3", "--scale=1"}, .picture = {0, 0, 640, 480}},
                    WindowShape{.name = "square after 4:3", .args = {"--aspect=4:3", "--scale=1", "--aspect=1:1"}, .picture = {0, 0, 640, 400}},
                    WindowShape{.name = "scale 2", .args = {"--scale=2"}, .picture = {0, 0, 1280, 800}},
                    WindowShape{.name = "4:3 at scale 2", .args = {"--scale", "2", "--aspect=4:3"}, .picture = {0, 0, 1280, 960}}),
    RowName());

// A snapshot is what the window shows, in its shape, with square pixels.
TEST_F(ViewerWindow, AltSSavesWhatTheWindowShowsInItsShape) {
    paint_white(desk.screen());
    ASSERT_TRUE(desk.open_viewer({"--scale", "1"}));
    const auto snapshot = [&](const std::string& name) {
        RgbPicture picture;
        for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            if (read_png_rgb(desk.dev.dir.file(name), picture)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return picture;
    };
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (lit_box(desk.x.capture(desk.window))[3] == 400) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    desk.x.press(desk.window, {"alt+s"});
    const RgbPicture square = snapshot("pc98view-001.png");
    EXPECT_EQ(square.width, 640);
    EXPECT_EQ(square.height, 400);
    EXPECT_EQ(lit_box(square), (std::array<int, 4>{0, 0, 640, 400}));
    EXPECT_EQ(read_png_chunks(desk.dev.dir.file("pc98view-001.png")).pixels_per_unit, (std::array<uint32_t, 2>{1, 1}));
    desk.x.press(desk.window, {"alt+a"});
    for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
        if (lit_box(desk.x.capture(desk.window))[3] == 480) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    desk.x.press(desk.window, {"alt+s"});
    const RgbPicture stretched = snapshot("pc98view-002.png");
    EXPECT_EQ(stretched.height, 480);
    EXPECT_EQ(lit_box(stretched), (std::array<int, 4>{0, 0, 640, 480}));
    EXPECT_EQ(key_queue_count(desk.screen().keys), 0);  // the viewer's keys are not the machine's
}

TEST_F(ViewerWindow, OpeningAndClosingViewersNeverChangesTheDevice) {
    draw_colour_bars(desk.screen());
    desk.run("zrvl", {"-I", "A.ZRV"});
    const std::string before = read_file(desk.dev.device);
    ASSERT_TRUE(desk.open_viewer({}));
    TerminalProgram second;
    second.start("pc98view", {"--aspect=4:3"}, desk.dev.dir.path, desk.env());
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
