// zrvpack-draw: the procedural 16-colour sample pictures, written as indexed PNGs.
#include "command_line/command_line.h"
#include "dither/dither.h"
#include "host/shown_name.h"
#include "png/png_io.h"
#include "render/pixel_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr ToolUsage kTool = {"zrvpack-draw",
                             "usage: zrvpack-draw [--aspect 1:1|4:3] landscape|card|badge|tile0..tile4 OUT.png\n"
                             "Draws one of the sample pictures as a 16-colour indexed PNG:\n"
                             "  landscape   a dithered landscape at dusk, 640 x 400\n"
                             "  card        a palette test card, 640 x 400\n"
                             "  badge       a 128 x 64 badge of concentric diamonds\n"
                             "  tile0..4    112 x 128 map tiles: bricks, grass, water, floor, planks\n"
                             "  --aspect S  the pixel shape the PNG records: 1:1, square as the machine\n"
                             "              shows them (the default), or 4:3 (6 : 5)\n"
                             "  -h, --help  this text\n"
                             "  --version   the version\n"};

// A 4-bit colour shown as 8 bits.
std::array<uint8_t, 3> rgb4(int r, int g, int b) {
    return {static_cast<uint8_t>(r * 17), static_cast<uint8_t>(g * 17), static_cast<uint8_t>(b * 17)};
}

IndexedImage blank(int width, int height, uint8_t fill) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, fill);
    return image;
}

void set(IndexedImage& image, int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height)
        image.pixels[static_cast<size_t>(y) * image.width + x] = static_cast<uint8_t>(index);
}

// One of `count` consecutive colours from `first`, dithered at level t (0..1).
int dithered(double t, int first, int count, int x, int y) {
    const double v = std::fmax(0.0, std::fmin(1.0, t)) * (count - 1);
    const int base = static_cast<int>(v);
    const bool up = (v - base) * 16 > dither_threshold(x, y) + 0.5;
    return first + std::min(count - 1, base + (up ? 1 : 0));
}

// A small deterministic generator, so the samples come out the same everywhere.
struct Lcg {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

// A ridge line by midpoint displacement: heights for x = 0..width-1.
std::vector<double> ridge(int width, double base, double roughness, uint32_t seed) {
    const int n = 1024;
    std::vector<double> h(n + 1, base);
    Lcg rng{seed};
    double amplitude = roughness;
    for (int step = n; step > 1; step /= 2, amplitude *= 0.55)
        for (int i = step / 2; i < n; i += step)
            h[i] = (h[i - step / 2] + h[i + step / 2]) / 2 + (rng.next() - 0.5) * amplitude;
    std::vector<double> out(width);
    for (int x = 0; x < width; ++x) out[x] = h[x * n / width];
    return out;
}

// Dusk over mountains and a sea: dithered gradients, ridges and a sun.
IndexedImage draw_landscape() {
    IndexedImage im = blank(640, 400, 0);
    im.colors = {rgb4(0, 0, 2),   rgb4(2, 1, 5),    rgb4(5, 2, 7),   rgb4(9, 4, 8),   rgb4(13, 7, 7),  rgb4(15, 14, 8),
                 rgb4(15, 10, 3), rgb4(6, 4, 8),    rgb4(4, 3, 6),   rgb4(2, 3, 3),   rgb4(1, 2, 2),   rgb4(0, 1, 1),
                 rgb4(1, 2, 5),   rgb4(3, 4, 8),    rgb4(8, 7, 10),  rgb4(15, 15, 15)};
    const int horizon = 290;
    const auto far = ridge(640, 200, 150, 7), mid = ridge(640, 240, 110, 11), near = ridge(640, 275, 70, 19);
    Lcg stars{3};
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < 640; ++x) set(im, x, y, dithered(y / double(horizon), 0, 5, x, y));
    for (int i = 0; i < 120; ++i) {
        const int x = static_cast<int>(stars.next() * 640), y = static_cast<int>(stars.next() * 110);
        set(im, x, y, 15);
    }
    const double sun_x = 450, sun_y = 215, sun_r = 42;
    for (int y = 150; y < horizon; ++y)
        for (int x = 380; x < 520; ++x) {
            const double d = std::hypot(x - sun_x, y - sun_y);
            if (d < sun_r) set(im, x, y, d < sun_r - 6 || dither_threshold(x, y) < 10 ? 5 : 6);
        }
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < horizon; ++y) {
            if (y >= near[x]) set(im, x, y, y < near[x] + 3 ? 9 : 10);
            else if (y >= mid[x]) set(im, x, y, 8);
            else if (y >= far[x]) set(im, x, y, dither_threshold(x, y) < 12 ? 7 : 8);
        }
    for (int y = horizon; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const double t = (y - horizon) / 110.0;
            int c = dithered(1 - t, 11, 4, x + y, y) == 11 ? 11 : dithered(0.9 - t, 12, 3, x, y);
            const double wave = std::sin(x * 0.05 + y * 0.7) * (10 + (y - horizon) * 0.4);
            if (std::fabs(x - sun_x + wave) < 34 - (y - horizon) * 0.2 && (y & 1) == 0) c = (y & 2) ? 6 : 5;
            set(im, x, y, c);
        }
    return im;
}

// A palette test card: bars of all 16 colours, a grid, a circle, one-pixel patterns and ramps.
IndexedImage draw_card() {
    IndexedImage im = blank(640, 400, 8);
    for (int n = 0; n < 16; ++n) {
        const int level = n & 8 ? 15 : 10;
        im.colors.push_back(n == 8 ? rgb4(6, 6, 6)
                                   : rgb4(n & 2 ? level : 0, n & 4 ? level : 0, n & 1 ? level : 0));
    }
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (x % 40 == 0 || y % 40 == 0 || x == 639 || y == 399) set(im, x, y, 15);
    for (int n = 0; n < 16; ++n)
        for (int y = 41; y < 120; ++y)
            for (int x = n * 40 + 1; x < n * 40 + 40; ++x) set(im, x, y, n);
    for (int y = 121; y < 280; ++y)
        for (int x = 0; x < 640; ++x) {
            const double d = std::hypot(x - 320.0, (y - 200.0) * 1.2);
            if (d > 150 && d < 156) set(im, x, y, 15);
            else if (d < 150 && x > 200 && x < 440) set(im, x, y, dithered((x - 200) / 240.0, 0, 8, x, y));
        }
    for (int y = 281; y < 360; ++y)
        for (int x = 1; x < 639; ++x) {
            if (x % 40 == 0) continue;
            const int block = x / 80;
            const int patterns[8] = {(x + y) & 1, y & 1, x & 1, ((x >> 1) + (y >> 1)) & 1,
                                     (x & 1) && (y & 1), (x ^ y) & 2, dither_threshold(x, y) < 8, (x + 2 * y) % 3 == 0};
            set(im, x, y, patterns[block] ? 15 : block);
        }
    for (int y = 361; y < 399; ++y)
        for (int x = 1; x < 639; ++x)
            if (x % 40) set(im, x, y, dithered(x / 639.0, y < 380 ? 0 : 8, 8, x, y));
    return im;
}

// Tile n (0..4) of the sheet: 112 x 128 patterns for a map.
IndexedImage draw_tile(int n) {
    IndexedImage im = blank(112, 128, 0);
    im.colors = draw_card().colors;
    Lcg rng{static_cast<uint32_t>(n * 977 + 5)};
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 112; ++x) {
            int c = 0;
            switch (n) {
            case 0: {  // bricks
                const int row = y / 16, shift = row & 1 ? 14 : 0;
                c = (y % 16 == 15 || (x + shift) % 28 == 27) ? 7 : (rng.next() < 0.08 ? 12 : 4);
                break;
            }
            case 1:  // grass
                c = rng.next() < 0.2 ? 10 : (dither_threshold(x, y) < 5 ? 14 : 2);
                break;
            case 2:  // water
                c = std::sin(x * 0.2 + std::sin(y * 0.3) * 2) > 0.6 ? 11 : (dither_threshold(x, y) < 8 ? 1 : 9);
                break;
            case 3:  // checker floor
                c = ((x / 16) + (y / 16)) & 1 ? 15 : ((x + y) & 1 ? 7 : 8);
                break;
            default:  // wooden planks
                c = y % 32 == 0 ? 0 : (std::sin(x * 0.9 + y * 0.05 + (y / 32) * 3) > 0.3 ? 6 : 4);
            }
            set(im, x, y, c);
        }
    return im;
}

// A 128 x 64 badge: concentric diamonds, for the beta picture of the mixed file.
IndexedImage draw_badge() {
    IndexedImage im = blank(128, 64, 0);
    im.colors = draw_card().colors;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) set(im, x, y, (std::abs(x - 64) / 2 + std::abs(y - 32)) / 4 % 16);
    return im;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> operands;
    PixelShape shape = PS_SQUARE;
    OptionWalk walk(argc, argv, kTool, "", {{"aspect", required_argument, nullptr, 'a'}});
    while (const int option = walk.next()) {
        if (option == 'a') shape = aspect_value(walk);
        else operands.push_back(walk.value());
    }
    if (operands.size() != 2) walk.usage_error("takes a picture name and an output file");
    const std::string& name = operands[0];
    const std::string& output = operands[1];
    IndexedImage image;
    if (name == "landscape") image = draw_landscape();
    else if (name == "card") image = draw_card();
    else if (name == "badge") image = draw_badge();
    else if (name.size() == 5 && name.rfind("tile", 0) == 0 && name[4] >= '0' && name[4] <= '4') image = draw_tile(name[4] - '0');
    else walk.usage_error("no picture named " + name);
    set_pixel_shape(image, shape);  // drawn for the 640 x 400 screen
    if (Status written = write_indexed_png(output, image); !written.ok()) {
        std::fprintf(stderr, "zrvpack-draw: %s: %s\n", shown_name(output).c_str(), shown_name(written.error).c_str());
        return 1;
    }
    return 0;
}
