// pc98view end to end through --once: the frame's size, indices and colours, graphics off, refusals.
#include "common/png_io.h"
#include "pc98/device_file.h"
#include "pc98/screen.h"
#include "support/process.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A device file in a temporary directory, mapped here as well as in the viewer.
struct ViewDevice {
    ViewDevice() {
        char error[256] = "";
        s = screen_device_map(path.c_str(), error, sizeof error);
        if (!s) ADD_FAILURE() << error;
    }
    ~ViewDevice() {
        if (s) munmap(s, sizeof(ScreenDevice));
    }
    ProcessResult view(const std::vector<std::string>& args) const {
        ProcessOptions options;
        options.env["PC98_SCREEN"] = path;
        options.close_stdin = true;
        return run_process("pc98view", args, options);
    }
    // Runs --once and reads the PNG back.
    IndexedImage once() const {
        const std::string out = dir.file("frame.png");
        const ProcessResult r = view({"--once", out});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        IndexedImage image;
        std::string error;
        EXPECT_TRUE(read_png_16(out, image, error)) << error;
        return image;
    }
    TempDir dir;
    std::string path = dir.file("screen");
    ScreenDevice* s = nullptr;
};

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
    ViewDevice dev;
    ASSERT_TRUE(dev.s);
    dev.s->graphics_on = 1;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(*dev.s, x, y, index_at(x, y));
    for (int p = 0; p < 4; ++p) dev.s->planes[p][32000] = 0xFF;  // off-screen memory is never shown
    std::array<std::array<uint8_t, 3>, 16> colors;
    for (int n = 0; n < 16; ++n) {
        // Values above 15 show by their low four bits: 0x1n as n, 0xFn as n.
        const uint8_t r = static_cast<uint8_t>(n), g = static_cast<uint8_t>(0x10 + (15 - n)),
                      b = static_cast<uint8_t>(0xF0 | ((n * 7) & 15));
        palette_set_entry(*dev.s, n, r, g, b);
        colors[n] = {uint8_t((r & 15) * 17), uint8_t((g & 15) * 17), uint8_t((b & 15) * 17)};
    }
    expect_frame(dev.once(), colors);

    // Each frame shows the registers as they are now.
    palette_set_entry(*dev.s, 0, 15, 0, 15);
    colors[0] = {255, 0, 255};
    expect_frame(dev.once(), colors);
}

TEST(Pc98ViewOnce, GraphicsOffShowsBlack) {
    ViewDevice dev;
    ASSERT_TRUE(dev.s);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(*dev.s, x, y, index_at(x, y));
    for (int n = 0; n < 16; ++n) palette_set_entry(*dev.s, n, 15, 15, 15);
    for (uint8_t graphics_on : {0, 1}) {
        dev.s->graphics_on = graphics_on;
        const IndexedImage image = dev.once();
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
    ViewDevice dev;
    ASSERT_TRUE(dev.s);
    dev.s->graphics_on = 1;
    set_pixel(*dev.s, 639, 399, 9);
    palette_set_entry(*dev.s, 9, 1, 2, 3);
    const ProcessResult to_file = dev.view({"--once", dev.dir.file("a.png")});
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    const ProcessResult to_stdout = dev.view({"--once", "-"});
    ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, read_file(dev.dir.file("a.png")));
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;  // "OUT" stands for a file in the temp directory
    int exit_code;
    const char* message;
};

TEST(Pc98ViewRefusals, ClearMessageNoFileAndDeviceUntouched) {
    const Refusal cases[] = {
        {"once without a file", {"--once"}, 1, "usage: pc98view"},
        {"unknown option", {"--frames", "3"}, 1, "usage: pc98view"},
        {"extra argument", {"--once", "OUT", "more"}, 1, "usage: pc98view"},
        {"no such directory", {"--once", "OUT/sub/x.png"}, 1, "x.png"},
    };
    for (const Refusal& c : cases) {
        ViewDevice dev;
        ASSERT_TRUE(dev.s);
        const std::string before = read_file(dev.path);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a.rfind("OUT", 0) == 0 ? dev.dir.file("out") + a.substr(3) : a);
        const ProcessResult r = dev.view(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(file_exists(dev.dir.file("out"))) << c.name;
        EXPECT_EQ(read_file(dev.path), before) << c.name;
    }
}

TEST(Pc98ViewRefusals, NotAScreenDeviceIsLeftAlone) {
    TempDir dir;
    const std::string device = dir.file("screen");
    write_file(device, "not a screen device");
    ProcessOptions options;
    options.env["PC98_SCREEN"] = device;
    options.close_stdin = true;
    const ProcessResult r = run_process("pc98view", {"--once", dir.file("out.png")}, options);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(device), std::string::npos) << r.err;
    EXPECT_EQ(read_file(device), "not a screen device");
    EXPECT_FALSE(file_exists(dir.file("out.png")));
}

}  // namespace
