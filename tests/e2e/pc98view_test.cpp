// pc98view end to end through --once: the frame's size, indices and colours, graphics off, refusals.
#include "png/png_io.h"
#include "pc98/screen.h"
#include "support/device_dir.h"
#include "support/status_assert.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/png_file.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// pc98view in the device's directory, on its device.
ProcessResult pc98view(const DeviceDir& dev, const std::vector<std::string>& args) {
    return dev.run("pc98view", args);
}

// Runs --once and reads the PNG back.
IndexedImage once(const DeviceDir& dev) {
    const std::string out = dev.dir.file("frame.png");
    const ProcessResult r = pc98view(dev, {"--once", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    IndexedImage image;
    EXPECT_TRUE(is_ok(read_png_16(out, image)));
    return image;
}

int index_at(int x, int y) { return ((x / 3) ^ (y * 5) ^ (x >> 7)) & 15; }

// Every pixel's colour, and the index wherever two entries differ in colour.
void expect_frame(const IndexedImage& image, const std::array<std::array<uint8_t, 3>, 16>& colors) {
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 400);
    int wrong = 0, first = -1;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t index = image.pixels[static_cast<size_t>(y) * 640 + x];
            if (index >= image.colors.size() || image.colors[index] != colors[index_at(x, y)]) {
                if (first < 0) first = y * 640 + x;
                ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0) << "first wrong pixel at x " << first % 640 << ", y " << first / 640;
}

TEST(Pc98ViewOnce, PlanesInThePaletteRegisters) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    s.graphics_on = 1;
    text_screen_off(s);  // the graphics alone
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(s, x, y, index_at(x, y));
    for (int p = 0; p < 4; ++p) s.planes[p][32000] = 0xFF;  // off-screen memory is never shown
    std::array<std::array<uint8_t, 3>, 16> colors;
    for (int n = 0; n < 16; ++n) {
        // Values above 15 show by their low four bits: 0x1n as n, 0xFn as n.
        const uint8_t r = static_cast<uint8_t>(n), g = static_cast<uint8_t>(0x10 + (15 - n)),
                      b = static_cast<uint8_t>(0xF0 | ((n * 7) & 15));
        palette_set_entry(s, n, r, g, b);
        colors[n] = {uint8_t((r & 15) * 17), uint8_t((g & 15) * 17), uint8_t((b & 15) * 17)};
    }
    expect_frame(once(dev), colors);

    // Each frame shows the registers as they are now.
    palette_set_entry(s, 0, 15, 0, 15);
    colors[0] = {255, 0, 255};
    expect_frame(once(dev), colors);
}

TEST(Pc98ViewOnce, GraphicsOffShowsBlack) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    text_screen_off(s);  // the graphics alone
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(s, x, y, index_at(x, y));
    for (int n = 0; n < 16; ++n) palette_set_entry(s, n, 15, 15, 15);
    for (uint8_t graphics_on : {0, 1}) {
        s.graphics_on = graphics_on;
        const IndexedImage image = once(dev);
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 400);
        const std::array<uint8_t, 3> want = graphics_on ? std::array<uint8_t, 3>{255, 255, 255}
                                                        : std::array<uint8_t, 3>{0, 0, 0};
        int wrong = 0;
        for (uint8_t index : image.pixels) wrong += index >= image.colors.size() || image.colors[index] != want;
        EXPECT_EQ(wrong, 0) << "graphics_on " << int(graphics_on);
    }
}

TEST(Pc98ViewOnce, StandardOutputGetsTheSamePng) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    s.graphics_on = 1;
    set_pixel(s, 639, 399, 9);
    palette_set_entry(s, 9, 1, 2, 3);
    const ProcessResult to_file = pc98view(dev, {"--once", dev.dir.file("a.png")});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    const ProcessResult to_stdout = pc98view(dev, {"--once", "-"});
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, read_file(dev.dir.file("a.png")));
}

// --once in the 4:3 stretch is pc98screen png --aspect=4:3 of the graphics and text
// layer; --no-text is the graphics alone, as pc98screen png draws them.
TEST(Pc98ViewOnce, TheShapeAndTheTextLayerAsAskedFor) {
    DeviceDir dev;
    ScreenDevice& s = dev.screen();
    s.graphics_on = 1;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(s, x, y, index_at(x, y));
    for (int n = 0; n < 16; ++n) palette_set_entry(s, n, uint8_t(n), uint8_t(15 - n), 7);
    ConsoleParser parser{};
    text_screen_write(s.text, parser, "TEXT\n", 5);
    s.text.cursor_shown = 0;
    const auto pixels = [&](const std::string& program, const std::vector<std::string>& args) {
        const ProcessResult r = dev.run(program, args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        RgbPicture picture;
        EXPECT_TRUE(read_png_rgb(dev.dir.file("out.png"), picture));
        return picture.rgb;
    };
    const std::string out = dev.dir.file("out.png");
    EXPECT_EQ(pixels("pc98view", {"--once", out, "--aspect", "4:3"}),
              pixels("pc98screen", {"png", out, "--aspect=4:3", "--text"}));
    EXPECT_EQ(pixels("pc98view", {"--no-text", "--once", out}), pixels("pc98screen", {"png", out}));
    EXPECT_NE(pixels("pc98view", {"--once", out}), pixels("pc98screen", {"png", out}));
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "OUT" stands for a file in the temp directory
    int exit_code;
    const char* message;
};

class Pc98ViewRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(Pc98ViewRefusal, ClearMessageNoFileAndDeviceUntouched) {
    const Refusal& c = GetParam();
    DeviceDir dev;
    dev.screen();
    const std::string before = dev.bytes();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a.rfind("OUT", 0) == 0 ? dev.dir.file("out") + a.substr(3) : a);
    const ProcessResult r = pc98view(dev, args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dev.dir.file("out")));
    EXPECT_EQ(dev.bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Pc98ViewRefusal,
    testing::Values(
        Refusal{.name = "once without a file", .args = {"--once"}, .exit_code = 2, .message = "usage: pc98view"},
        Refusal{.name = "unknown option", .args = {"--frames", "3"}, .exit_code = 2, .message = "usage: pc98view"},
        Refusal{.name = "extra argument", .args = {"--once", "OUT", "more"}, .exit_code = 2,
                .message = "usage: pc98view"},
        Refusal{.name = "once with a window option", .args = {"--once", "OUT", "--scale", "2"}, .exit_code = 2,
                .message = "pc98view: --once takes no window options"},
        Refusal{.name = "an aspect of no shape", .args = {"--once", "OUT", "--aspect", "16:9"}, .exit_code = 2,
                .message = "pc98view: --aspect takes 1:1 or 4:3"},
        Refusal{.name = "no such directory", .args = {"--once", "OUT/sub/x.png"}, .exit_code = 1,
                .message = "x.png"}),
    RowName());

TEST(Pc98ViewRefusals, NotAScreenDeviceIsLeftAlone) {
    TempDir dir;
    const std::string device = dir.file("screen");
    write_file(device, "not a screen device");
    const ProcessResult r =
        run_process("pc98view", {"--once", dir.file("out.png")}, {.env = {{"PC98_SCREEN", device}}, .close_stdin = true});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(device), std::string::npos) << r.err;
    EXPECT_EQ(read_file(device), "not a screen device");
    EXPECT_FALSE(file_exists(dir.file("out.png")));
}

}  // namespace
