// The recorder in this process, on a screen in memory looked at in display frames the test
// gives, so that the machine's times are known exactly. Each recording is read back with
// giflib and composed as a player composes it: every frame one of the screens shown, in
// order, the last one last, each delay one players honour, each frame beginning within a
// display frame of its screen, the whole within one of the recording; frames whose colours
// fit the global table use it. A WebP has every screen a frame, each within a millisecond.
#include "palette/output.h"
#include "pc98/vsync.h"
#include "render/screen_picture.h"
#include "screen_record/screen_recorder.h"
#include "support/gif_file.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_pixels.h"
#include "support/webp_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kDisplayFrameMs = 100000.0 / kFramesPer100Seconds;

// A recording's frames as a player shows them: the pixels, how long in milliseconds, and
// whether a GIF frame has a colour table of its own.
struct Played {
    std::vector<std::array<uint8_t, 3>> rgb;
    int ms = 0;
    bool own_table = false;
};
std::vector<Played> played(const std::string& path) {
    std::vector<Played> frames;
    if (path.substr(path.size() - 5) == ".webp") {
        WebpRead webp = read_webp(path);
        EXPECT_EQ(webp.error, "");
        for (WebpFrameRead& f : webp.frames) frames.push_back({std::move(f.shown.rgb), f.duration_ms, false});
    } else {
        GifRead gif = read_gif(path);
        EXPECT_EQ(gif.error, "");
        for (GifFrameRead& f : gif.frames) frames.push_back({std::move(f.shown.rgb), 10 * f.delay, !f.colours.empty()});
    }
    return frames;
}

// The screen as the recording shows it, as pixels.
std::vector<std::array<uint8_t, 3>> shown(const ScreenDevice& s) {
    const IndexedImage image = screen_picture(s, {.black_while_graphics_off = true, .text = nullptr, .blink = {}});
    std::vector<std::array<uint8_t, 3>> rgb;
    rgb.reserve(image.pixels.size());
    for (const uint8_t index : image.pixels) rgb.push_back(image.colors[index]);
    return rgb;
}

// Colour bars of all 16 indices, so that every palette entry shows.
void draw_bars(ScreenDevice& s) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) set_pixel(s, x, y, (x / 40 + y / 100) & 15);
}

Palette palette_of(int (*value)(int entry, int channel, int step), int step) {
    Palette p{};
    for (int n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c) p.rgb[3 * n + c] = static_cast<uint8_t>(value(n, c, step) & 15);
    return p;
}

// The closing fade's steps from a palette of 16 different entries.
std::vector<Palette> fade_steps() {
    Settings settings;
    settings.tone = 100;
    settings.fade_tone = 0;
    std::vector<Palette> steps;
    palette_fade(settings, palette_of([](int n, int c, int) { return c == 1 ? 15 - n : n; }, 0),
                 [](void* out, const Palette& step) { static_cast<std::vector<Palette>*>(out)->push_back(step); }, &steps);
    return steps;
}

struct Scene {
    const char* name;
    int steps;                                 // changes after the first look
    int apart;                                 // display frames between them
    void (*change)(ScreenDevice& s, int step);  // step 0: the screen as the recording starts
    bool every_frame;
    bool one_table;                            // every frame's colours fit the global table
    bool webp = false;                         // a WebP, not a GIF
};

void fade(ScreenDevice& s, int step) {
    static const std::vector<Palette> steps = fade_steps();
    if (step == 0) draw_bars(s);
    write_palette_registers(s, steps[static_cast<size_t>(step)]);
}

// 16 new colours each step, 336 in all: more than one table holds.
void new_colours(ScreenDevice& s, int step) {
    if (step == 0) draw_bars(s);
    write_palette_registers(s, palette_of([](int n, int c, int k) { return c == 0 ? n : c == 1 ? k : n + k; }, step));
}

// A block of 8 x 4 pixels a step, in colour step, over the bars, along a diagonal.
void blocks(ScreenDevice& s, int step) {
    if (step == 0) {
        draw_bars(s);
        write_palette_registers(s, palette_of([](int n, int c, int) { return (n * (c + 3)) & 15; }, 0));
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) set_pixel(s, 20 * step + x, 12 * step + y, step & 15);
}

// The picture drawn in bands of 40 lines, each in another pattern.
void bands(ScreenDevice& s, int step) {
    if (step == 0) write_palette_registers(s, palette_of([](int n, int c, int) { return (n + 5 * c) & 15; }, 0));
    for (int y = 40 * (step % 10); y < 40 * (step % 10) + 40; ++y)
        for (int x = 0; x < kScreenWidth; ++x) set_pixel(s, x, y, (x * (step + 1) / 7 + y) & 15);
}

class ScreenRecorderScenes : public testing::TestWithParam<Scene> {};

TEST_P(ScreenRecorderScenes, FramesAreTheScreensInTheMachinesTime) {
    const Scene& c = GetParam();
    TempDir dir;
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    s->graphics_on = 1;
    std::vector<std::vector<std::array<uint8_t, 3>>> screens;  // screen n shown from display frame n * apart
    ScreenRecorder recorder;
    const std::string path = dir.file(c.webp ? "out.webp" : "out.gif");
    ASSERT_TRUE(recorder
                    .start(path, {.max_pause_frames = 1000,
                                  .every_frame = c.every_frame,
                                  .format = c.webp ? RecordFormat::kWebp : RecordFormat::kGif})
                    .ok());
    for (int step = 0; step <= c.steps; ++step) {
        c.change(*s, step);
        screens.push_back(shown(*s));
        const int64_t frame = int64_t{step} * c.apart;
        for (int64_t f = frame; f < frame + c.apart; ++f) recorder.sample(*s, f);
    }
    const int64_t end = int64_t{c.steps + 1} * c.apart - 1;
    ASSERT_TRUE(recorder.finish(end).ok());

    const std::vector<Played> frames = played(path);
    ASSERT_FALSE(frames.empty());
    const bool each_screen = c.webp || c.every_frame || c.apart >= 2;
    const double within_ms = c.webp ? 1 : kDisplayFrameMs;
    int begin = 0;
    size_t last = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        size_t screen = screens.size();
        for (size_t n = i ? last + 1 : 0; n < screens.size() && screen == screens.size(); ++n)
            if (frames[i].rgb == screens[n]) screen = n;
        ASSERT_LT(screen, screens.size()) << "frame " << i << " shows no later screen";
        EXPECT_GE(frames[i].ms, c.webp ? 17 : c.every_frame ? 10 : 20) << "frame " << i;
        EXPECT_LE(std::abs(begin - static_cast<double>(screen * c.apart) * kDisplayFrameMs), within_ms)
            << "frame " << i << " (screen " << screen << ") begins at " << begin << " ms";
        if (c.one_table) {
            EXPECT_FALSE(frames[i].own_table) << "frame " << i << " has a table of its own";
        }
        if (each_screen) {
            EXPECT_EQ(screen, i) << "every screen a frame";
        }
        last = screen;
        begin += frames[i].ms;
    }
    EXPECT_EQ(last, screens.size() - 1) << "the last screen is the last frame";
    EXPECT_GE(frames.size(), screens.size() * 3 / 4);
    EXPECT_LE(std::abs(begin - static_cast<double>(end + 1) * kDisplayFrameMs), within_ms) << "the end";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ScreenRecorderScenes,
    testing::Values(
        Scene{.name = "a fade of a step every display frame", .steps = 19, .apart = 1, .change = fade, .every_frame = false, .one_table = false},
        Scene{.name = "a fade with every frame", .steps = 19, .apart = 1, .change = fade, .every_frame = true, .one_table = false},
        Scene{.name = "new colours past one table", .steps = 20, .apart = 3, .change = new_colours, .every_frame = false, .one_table = false},
        Scene{.name = "small blocks in the same colours", .steps = 15, .apart = 2, .change = blocks, .every_frame = false, .one_table = true},
        Scene{.name = "bands a display frame apart", .steps = 30, .apart = 1, .change = bands, .every_frame = false, .one_table = true},
        Scene{.name = "a fade as a webp", .steps = 19, .apart = 1, .change = fade, .every_frame = false, .one_table = false,
              .webp = true},
        Scene{.name = "bands as a webp", .steps = 30, .apart = 1, .change = bands, .every_frame = false, .one_table = false,
              .webp = true}),
    RowName());

}  // namespace
