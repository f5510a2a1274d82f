// pc98screen record end to end: the GIFs decoded back with giflib, frame by frame and
// composed as a player composes them, against pc98screen png of the same states; the
// sample card's fade in the machine's time, a .P file's pictures, the ways a
// recording ends (each leaving a whole file and no temporary one), the command run beside
// it, and the refusals.
#include "palette/output.h"
#include "render/screen_image.h"
#include "support/child.h"
#include "support/device_dir.h"
#include "support/gif_file.h"
#include "support/picture_bytes.h"
#include "support/pty.h"
#include "support/row_name.h"
#include "support/screen_pixels.h"
#include "support/webp_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameRate = 56.42;

// Colour bars of all 16 indices over the whole screen, so that every palette entry shows.
void draw_bars(ScreenDevice& s) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) set_pixel(s, x, y, (x / 40 + y / 100) & 15);
}

// A palette whose every entry is different, n as (n, 15 - n, n): each 5 % step of a fade changes it.
Palette distinct_palette() {
    Palette p{};
    for (int n = 0; n < 16; ++n) {
        p.rgb[3 * n] = static_cast<uint8_t>(n);
        p.rgb[3 * n + 1] = static_cast<uint8_t>(15 - n);
        p.rgb[3 * n + 2] = static_cast<uint8_t>(n);
    }
    return p;
}

std::string palette_bytes(const Palette& p) { return std::string(reinterpret_cast<const char*>(p.rgb), sizeof p.rgb); }

// The steps a closing fade from 100 % to 0 % writes, in order.
std::vector<Palette> fade_steps(const Palette& palette) {
    Settings settings;
    settings.tone = 100;
    settings.fade_tone = 0;
    std::vector<Palette> steps;
    palette_fade(settings, palette, [](void* out, const Palette& step) { static_cast<std::vector<Palette>*>(out)->push_back(step); },
                 &steps);
    return steps;
}

// pc98screen png [args] of the device as it is now, as pixels.
RgbPicture screen_png(const DeviceDir& dev, const std::vector<std::string>& args = {}) {
    std::vector<std::string> all{"png", dev.dir.file("state.png")};
    all.insert(all.end(), args.begin(), args.end());
    const ProcessResult r = dev.run("pc98screen", all);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    RgbPicture picture;
    EXPECT_TRUE(read_png_rgb(dev.dir.file("state.png"), picture));
    return picture;
}

// Whether a temporary file of a recording is left in the directory.
bool partial_left(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    bool found = false;
    while (dirent* e = d ? readdir(d) : nullptr) found |= std::string(e->d_name).rfind(".partial-", 0) == 0;
    if (d) closedir(d);
    return found;
}

// The screens the device shows through `zrvl -C -K0 CARD.ZRV`'s fade, as pc98screen png
// draws them: the card at 100 %, then each step that changes what shows, with the step's
// number (a step a display frame).
struct FadeScreen {
    int step;
    RgbPicture picture;
};
std::vector<FadeScreen> card_fade_screens() {
    DeviceDir dev;
    write_file(dev.dir.file("CARD.ZRV"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/CARD.ZRV"));
    EXPECT_EQ(dev.run("zrvl", {"-C", "CARD.ZRV"}).exit_code, 0);
    const std::vector<Palette> steps = fade_steps(read_palette_registers(dev.screen()));
    std::vector<FadeScreen> screens;
    for (size_t step = 0; step < steps.size(); ++step) {
        write_palette_registers(dev.screen(), steps[step]);
        RgbPicture picture = screen_png(dev);
        if (screens.empty() || picture.rgb != screens.back().picture.rgb)
            screens.push_back({static_cast<int>(step), std::move(picture)});
    }
    return screens;
}

bool all_black(const RgbPicture& p) {
    for (const auto& c : p.rgb)
        if (c[0] || c[1] || c[2]) return false;
    return true;
}

// A recording's frames as a player shows them, and how long each lasts in milliseconds:
// a GIF's or a WebP's, by the name.
struct PlayedFrame {
    RgbPicture shown;
    int ms = 0;
};
std::vector<PlayedFrame> played_frames(const std::string& path) {
    std::vector<PlayedFrame> frames;
    if (path.size() > 5 && path.substr(path.size() - 5) == ".webp") {
        WebpRead webp = read_webp(path);
        EXPECT_EQ(webp.error, "");
        EXPECT_EQ(webp.loop_count, 0) << "looping forever";
        for (WebpFrameRead& f : webp.frames) frames.push_back({std::move(f.shown), f.duration_ms});
    } else {
        GifRead gif = read_gif(path);
        EXPECT_EQ(gif.error, "");
        EXPECT_TRUE(gif.loops);
        for (GifFrameRead& f : gif.frames) frames.push_back({std::move(f.shown), 10 * f.delay});
    }
    return frames;
}

// pc98screen record of `zrvl -C -K0 samples/CARD.ZRV` (a key at once, then the closing
// fade of a step every display frame), for exactly 2 s (the loader is held 3 s, and no
// pause is cut): every frame's delay one players honour, the whole recording its 2 s within
// a display frame, and from the card on every frame, composed as a player composes it, a
// screen the device showed: the steps in order, none skipped but single ones (or none with
// --every-frame, or in a WebP), the last one black, each beginning within a display frame
// of the machine's step (within a millisecond in a WebP).
struct FadeRecording {
    const char* name;
    std::string file;
    std::vector<std::string> options;
    int shortest_ms;     // the shortest delay allowed
    int longest_leap;    // the most screens of the fade from one frame to the next
    double within_ms;    // how near each frame begins to its step, and the end to the machine's
};

class Pc98ScreenRecordFade : public testing::TestWithParam<FadeRecording> {};

TEST_P(Pc98ScreenRecordFade, TheCardsFadeInTheMachinesTime) {
    const FadeRecording& c = GetParam();
    const std::vector<FadeScreen> screens = card_fade_screens();
    ASSERT_GE(screens.size(), 15u);
    ASSERT_TRUE(all_black(screens.back().picture));

    DeviceDir dev;
    write_file(dev.dir.file("CARD.ZRV"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/CARD.ZRV"));
    std::vector<std::string> args = {"record", c.file, "--max=2", "--max-pause=3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--run", "--", "sh", "-c", "\"$0\" -C -K0 CARD.ZRV && sleep 3", bin_path("zrvl")});
    const ProcessResult r = dev.run("pc98screen", args, "x");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<PlayedFrame> frames = played_frames(dev.dir.file(c.file));
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(all_black(frames.front().shown)) << "the screen as it was";

    const double display_frame_ms = 1000 / kFrameRate;
    int begin = 0;
    int last_screen = -1;
    std::vector<double> offsets;  // each step's frame begin less its step's, in milliseconds
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_GE(frames[i].ms, c.shortest_ms) << "frame " << i;
        int screen = -1;
        for (size_t n = 0; n < screens.size(); ++n)
            if (frames[i].shown.rgb == screens[n].picture.rgb) screen = static_cast<int>(n);
        if (last_screen >= 0) {  // from the card on
            ASSERT_GT(screen, last_screen) << "frame " << i << " is no later step of the fade";
            EXPECT_LE(screen - last_screen, c.longest_leap) << "frame " << i;
        }
        if (last_screen >= 0 && screen > 0) offsets.push_back(begin - screens[screen].step * display_frame_ms);
        if (last_screen >= 0 || screen == 0) last_screen = screen;
        begin += frames[i].ms;
    }
    EXPECT_EQ(last_screen, static_cast<int>(screens.size()) - 1) << "the recording ends black";
    EXPECT_LE(std::abs(begin - std::llround(2 * kFrameRate) * display_frame_ms), c.within_ms) << begin;
    // The steps begin a display frame apart from the fade's start, some display frame n:
    // each frame within `within_ms` of its step's moment.
    ASSERT_FALSE(offsets.empty());
    const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
    bool some_start = false;
    for (int n = 0; n * display_frame_ms <= *least + c.within_ms; ++n)
        some_start |= std::abs(n * display_frame_ms - *least) <= c.within_ms && std::abs(n * display_frame_ms - *most) <= c.within_ms;
    EXPECT_TRUE(some_start) << "frame begins spread from " << *least << " to " << *most << " ms after their steps";
    EXPECT_FALSE(partial_left(dev.dir.path));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Pc98ScreenRecordFade,
    testing::Values(FadeRecording{.name = "gif", .file = "fade.gif", .options = {}, .shortest_ms = 20, .longest_leap = 2,
                                  .within_ms = 1000 / kFrameRate},
                    FadeRecording{.name = "gif with every frame", .file = "fade.gif", .options = {"--every-frame"},
                                  .shortest_ms = 10, .longest_leap = 1, .within_ms = 1000 / kFrameRate},
                    FadeRecording{.name = "webp", .file = "fade.webp", .options = {}, .shortest_ms = 17, .longest_leap = 1,
                                  .within_ms = 1}),
    RowName());

// A .P file with a key typed for each wait: a frame a picture, each the screen as
// pc98screen png shows it after the loader has shown the file up to that picture.
TEST(Pc98ScreenRecord, APFileGivesAFrameAPicture) {
    // Three tiny pictures in their own palettes, at three places, over colour bars.
    std::vector<std::string> pictures;
    for (int picture = 0; picture < 3; ++picture) {
        Palette p = distinct_palette();
        for (uint8_t& v : p.rgb) v = static_cast<uint8_t>((v + 5 * picture) & 15);
        pictures.push_back(tiny_zrv(10 * picture, 100 * picture, std::string("\xff\x00\xff\x00", 4), palette_bytes(p)));
    }
    std::vector<RgbPicture> expected;
    for (size_t shown = 1; shown <= pictures.size(); ++shown) {
        DeviceDir alone;
        draw_bars(alone.screen());
        std::string first;
        for (size_t i = 0; i < shown; ++i) first += pictures[i];
        write_file(alone.dir.file("FIRST.P"), first);
        EXPECT_EQ(alone.run("zrvl", {"FIRST.P"}).exit_code, 0);
        expected.push_back(screen_png(alone));
    }
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    draw_bars(s);
    write_file(dev.dir.file("THREE.P"), pictures[0] + pictures[1] + pictures[2]);
    TerminalProgram recording;
    recording.start("pc98screen", {"record", "three.gif", "--run", "--", bin_path("zrvl"), "-K", "THREE.P"},
                    dev.dir.path, {{"PC98_SCREEN", dev.device}});
    // Each of the loader's waits (after each picture of the file, then after the file) is
    // answered by a key 300 ms after it began.
    for (int wait = 0; wait < 4; ++wait) {
        for (auto end = Clock::now() + std::chrono::seconds(10); !loader_waits(s) && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(loader_waits(s)) << "wait " << wait << ": " << recording.out();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        key_queue_put(s.keys, 'x');
    }
    ASSERT_EQ(recording.finish(), 0) << recording.out();
    const GifRead gif = read_gif(dev.dir.file("three.gif"));
    ASSERT_EQ(gif.error, "");
    // The screen before, then each picture shown through its wait (about 300 ms). A frame
    // may also catch the loader between its steps (the graphics just switched on, a palette
    // written before its planes): such a frame lasts a moment and is never a picture's.
    std::vector<const GifFrameRead*> waited;
    for (size_t i = 1; i < gif.frames.size(); ++i) {
        EXPECT_NE(gif.frames[i].shown.rgb, gif.frames[i - 1].shown.rgb) << "frame " << i << " repeats";
        if (gif.frames[i].delay >= 25) waited.push_back(&gif.frames[i]);
    }
    ASSERT_EQ(waited.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(waited[i]->shown.rgb, expected[i].rgb) << "picture " << i;
    EXPECT_EQ(gif.frames.back().shown.rgb, expected.back().rgb);
}

// The shape and the scale as pc98screen png draws them, and the text layer with --text.
TEST(Pc98ScreenRecord, ShapeScaleAndTextAsPngDrawsThem) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    draw_bars(s);
    write_palette_registers(s, distinct_palette());
    s.graphics_on = 1;
    ConsoleParser parser{};
    text_screen_write(s.text, parser, "RECORDED\n", 9);
    const ProcessResult r =
        dev.run("pc98screen", {"record", "big.gif", "--scale=2", "--aspect=4:3", "--text", "--max=0.2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const GifRead gif = read_gif(dev.dir.file("big.gif"));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.width, 1280);
    EXPECT_EQ(gif.height, 960);
    EXPECT_TRUE(gif.frames[0].colours.empty());  // its 16 and the 8 text colours in the global table
    EXPECT_EQ(gif.frames[0].shown.rgb, screen_png(dev, {"--scale=2", "--aspect=4:3", "--text"}).rgb);
}

// Each way a recording ends leaves a whole GIF and no temporary file. A screen that does
// not change is one frame, lasting as long as it was recorded, but no longer than the
// longest pause.
struct Ending {
    const char* name;
    std::vector<std::string> options;
    int signal;      // sent after half a second, or 0
    int delay_low;   // the one frame's delay, in hundredths of a second
    int delay_high;
};

class Pc98ScreenRecordEnds : public testing::TestWithParam<Ending> {};

TEST_P(Pc98ScreenRecordEnds, WithAWholeFile) {
    const Ending& c = GetParam();
    DeviceDir dev;
    draw_bars(dev.screen());
    std::vector<std::string> args = {"record", "idle.gif"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TerminalProgram recording;
    recording.start("pc98screen", args, dev.dir.path, {{"PC98_SCREEN", dev.device}});
    if (c.signal) {
        // Half a second of recording: from when its file is begun, however slow the start.
        for (auto until = Clock::now() + std::chrono::seconds(10); !partial_left(dev.dir.path) && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(recording.pid(), c.signal);
    }
    EXPECT_EQ(recording.finish(), 0) << recording.out();  // it ends by itself, within finish()'s wait
    const GifRead gif = read_gif(dev.dir.file("idle.gif"));
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_GE(gif.frames[0].delay, c.delay_low);
    EXPECT_LE(gif.frames[0].delay, c.delay_high);
    EXPECT_FALSE(partial_left(dev.dir.path));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Pc98ScreenRecordEnds,
    testing::Values(
        Ending{.name = "idle", .options = {"--idle=0.3"}, .signal = 0, .delay_low = 30, .delay_high = 32},
        Ending{.name = "max", .options = {"--max", "0.3"}, .signal = 0, .delay_low = 30, .delay_high = 32},
        Ending{.name = "idle cut to the longest pause", .options = {"--idle=1", "--max-pause=0.1"}, .signal = 0,
               .delay_low = 10, .delay_high = 11},
        Ending{.name = "sigint", .options = {}, .signal = SIGINT, .delay_low = 45, .delay_high = 80},
        Ending{.name = "sigterm", .options = {}, .signal = SIGTERM, .delay_low = 45, .delay_high = 80},
        Ending{.name = "sighup", .options = {}, .signal = SIGHUP, .delay_low = 45, .delay_high = 80}),
    RowName());

// A device that is cut short, removed or replaced under a recording ends it: a whole file
// of what it showed until then, and the end said.
struct DeviceLoss {
    const char* name;
    void (*lose)(const std::string& device);
    std::string says;
};

class Pc98ScreenRecordDeviceLoss : public testing::TestWithParam<DeviceLoss> {};

TEST_P(Pc98ScreenRecordDeviceLoss, EndsWithAWholeFileAndSaysSo) {
    const DeviceLoss& c = GetParam();
    DeviceDir dev;
    draw_bars(dev.screen());
    TerminalProgram recording;
    recording.start("pc98screen", {"record", "lost.gif", "--max=30"}, dev.dir.path, {{"PC98_SCREEN", dev.device}});
    for (auto until = Clock::now() + std::chrono::seconds(10); !partial_left(dev.dir.path) && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.lose(dev.device);
    EXPECT_EQ(recording.finish(), 1) << recording.out();
    EXPECT_NE(recording.out().find("screen device " + dev.device + ": " + c.says +
                                   " during the recording; lost.gif holds what it showed until then"),
              std::string::npos)
        << recording.out();
    const GifRead gif = read_gif(dev.dir.file("lost.gif"));
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(partial_left(dev.dir.path));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Pc98ScreenRecordDeviceLoss,
    testing::Values(
        DeviceLoss{.name = "cut short", .lose = [](const std::string& d) { ASSERT_EQ(truncate(d.c_str(), 4096), 0); },
                   .says = "cut short"},
        DeviceLoss{.name = "removed", .lose = [](const std::string& d) { ASSERT_EQ(unlink(d.c_str()), 0); },
                   .says = "removed or replaced"},
        DeviceLoss{.name = "replaced",
                   .lose = [](const std::string& d) {
                       write_file(d + ".new", read_file(d));
                       ASSERT_EQ(rename((d + ".new").c_str(), d.c_str()), 0);
                   },
                   .says = "removed or replaced"}),
    RowName());

// With --run the recording ends with the command, whose exit code it passes on; a command
// that cannot start leaves no file.
TEST(Pc98ScreenRecord, RunPassesTheCommandsExitCodeOn) {
    DeviceDir dev;
    const ProcessResult three = dev.run("pc98screen", {"record", "--run", "out.gif", "--", "sh", "-c", "sleep 0.1; exit 3"});
    EXPECT_EQ(three.exit_code, 3) << three.err;
    EXPECT_EQ(read_gif(dev.dir.file("out.gif")).error, "");
    // The command's device is the recording's.
    const ProcessResult device = dev.run("pc98screen", {"record", "--run", "dev.gif", "--", "sh", "-c", "echo $PC98_SCREEN"});
    EXPECT_EQ(device.out, dev.device + "\n");
    const ProcessResult missing = dev.run("pc98screen", {"record", "--run", "none.gif", "--", "no-such-program-here"});
    EXPECT_EQ(missing.exit_code, 127);
    EXPECT_NE(missing.err.find("no-such-program-here"), std::string::npos) << missing.err;
    EXPECT_FALSE(file_exists(dev.dir.file("none.gif")));
    EXPECT_FALSE(partial_left(dev.dir.path));
}

TEST(Pc98ScreenRecord, RefusesAForeignDeviceAndBadArguments) {
    TempDir dir;
    const std::string device = dir.file("screen");
    write_file(device, "not a screen device");
    const ProcessOptions options{.cwd = dir.path, .env = {{"PC98_SCREEN", device}}, .close_stdin = true};
    const ProcessResult foreign = run_process("pc98screen", {"record", "out.gif", "--max=0.1"}, options);
    EXPECT_EQ(foreign.exit_code, 2);
    EXPECT_NE(foreign.err.find(device), std::string::npos) << foreign.err;
    EXPECT_EQ(read_file(device), "not a screen device");
    const std::vector<std::vector<std::string>> usage = {
        {"record"},
        {"record", "a.gif", "b.gif"},
        {"record", "--run", "a.gif"},
        {"record", "a.gif", "--idle=0"},
        {"record", "a.gif", "--max=soon"},
        {"record", "a.gif", "--max-pause=-1"},
        {"record", "a.gif", "--aspect=3:2"},
        {"record", "a.gif", "--code=1"},
        {"png", "a.png", "--run"},
    };
    for (const auto& args : usage) {
        const ProcessResult r = run_process("pc98screen", args, options);
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_NE(r.err.find("usage: pc98screen"), std::string::npos) << args.back();
    }
    EXPECT_FALSE(file_exists(dir.file("out.gif")));
    EXPECT_FALSE(file_exists(dir.file("a.gif")));
    EXPECT_FALSE(partial_left(dir.path));
}

}  // namespace
