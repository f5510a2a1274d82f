// pc98screen record end to end: the GIFs decoded back with giflib, frame by frame, against
// pc98screen png of the same states; the fade's steps, a .P file's pictures, the ways a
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

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameRate = 56.42;

// The colours a frame's table holds for a palette: each entry v shown as v x 17.
std::vector<std::array<uint8_t, 3>> colours_of(const Palette& palette) { return shown_colors(palette); }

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

// The loader run by the recording waits for a key: the device names it, it is blocked
// polling, and the key it was last given is taken.
bool loader_waits(const ScreenDevice& s) {
    const uint32_t waiter = __atomic_load_n(&s.key_waiter, __ATOMIC_SEQ_CST);
    return waiter != 0 && key_queue_count(s.keys) == 0 && blocked_polling(static_cast<pid_t>(waiter));
}

// Hundredths of a second in a number of display frames.
double centiseconds(int frames) { return frames * 100 / kFrameRate; }

// -K0's closing fade writes 20 steps, the first the palette already shown; each of the 19
// others is a frame of its own in its exact colours. Each but the last is shown one display
// frame, the delays (hundredths of a second) carrying their rounding so that together they
// last 18 frames; the last lasts until the recording sees the loader end.
TEST(Pc98ScreenRecord, AFadeHasAFrameAStepInItsColoursAndLastsItsFrames) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    draw_bars(s);
    const Palette palette = distinct_palette();
    write_file(dev.dir.file("P.ZRV"), tiny_zrv(0, 0, std::string("\x0f\x0f\x0f\x0f", 4), palette_bytes(palette)));
    const std::vector<Palette> steps = fade_steps(palette);
    ASSERT_EQ(steps.size(), 20u);
    for (size_t i = 1; i < steps.size(); ++i) ASSERT_NE(palette_bytes(steps[i]), palette_bytes(steps[i - 1]));

    const ProcessResult r =
        dev.run("pc98screen", {"record", "--run", "fade.gif", "--", bin_path("zrvl"), "-K0", "P.ZRV"}, "x");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const GifRead gif = read_gif(dev.dir.file("fade.gif"));
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 400);
    EXPECT_TRUE(gif.loops);
    // The picture at 100 %, then one frame a visible step, and nothing after.
    size_t first = gif.frames.size();
    for (size_t i = 0; i < gif.frames.size(); ++i)
        if (gif.frames[i].colours == colours_of(steps[0])) first = i;
    ASSERT_LT(first, gif.frames.size());
    ASSERT_EQ(gif.frames.size() - first, steps.size()) << "frames from the picture at 100 % on";
    int fade_cs = 0;
    for (size_t step = 1; step < steps.size(); ++step) {
        const GifFrameRead& frame = gif.frames[first + step];
        EXPECT_EQ(frame.colours, colours_of(steps[step])) << "step " << step;
        if (step + 1 < steps.size()) {
            EXPECT_TRUE(frame.delay == 1 || frame.delay == 2) << "step " << step << ": " << frame.delay;
            fade_cs += frame.delay;
        } else {
            EXPECT_GE(frame.delay, 1) << "the last step";
        }
        write_palette_registers(s, steps[step]);
        EXPECT_EQ(frame.shown.rgb, screen_png(dev).rgb) << "step " << step;
    }
    EXPECT_LE(std::abs(fade_cs - centiseconds(18)), 1.0) << fade_cs;
    EXPECT_FALSE(partial_left(dev.dir.path));
}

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
    EXPECT_EQ(gif.frames[0].colours.size(), 32u);  // 16 and the 8 text colours, in a table of 32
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
