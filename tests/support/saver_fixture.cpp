// Screens for the saver tests.
#include "support/saver_fixture.h"

#include "dither/dither.h"
#include "support/screen_pixels.h"

#include <algorithm>
#include <filesystem>
#include <random>

int content_pixel(Content content, int x, int y) {
    switch (content) {
    case Content::flat:
        return 9;
    case Content::dithered: {
        // Shaded discs on a dithered sky, with flat bands: level in sixteenths of a colour step.
        const int dx = x % 200 - 100, dy = y % 160 - 80;
        const int r2 = dx * dx + dy * dy;
        int level = r2 < 70 * 70 ? (8 << 4) + (dx + dy) * 2 : (y * 12 << 4) / 400;
        if (y % 100 < 12) level = (3 << 4) + 8;
        level = std::clamp(level, 0, (15 << 4) - 1);
        return (level >> 4) + ((level & 15) > dither_threshold(x, y) ? 1 : 0);
    }
    case Content::copy_bands: {
        // Band b (of 15) repeats along the b-th copy offset, in units of 4 pixels and lines:
        // a unit depends on where it lies across that offset and on its phase along it.
        static const int offsets[15][2] = {{-1, 0},  {-2, 0},  {-4, 0},  {0, -1},  {-1, -1},
                                           {0, -2},  {-1, -2}, {-2, -2}, {0, -4},  {-1, -4},
                                           {-2, -4}, {0, -8},  {-1, -8}, {-2, -8}, {0, -16}};
        const int band = y * 15 / 400, dx = offsets[band][0], dy = offsets[band][1], ux = x / 4;
        const int across = dx * y - dy * ux, phase = dx != 0 ? ux % -dx : y % -dy;
        uint32_t h = static_cast<uint32_t>(across * 977 + phase * 131 + band * 7919) * 2654435761u;
        h ^= h >> 15;
        return static_cast<int>(h >> (4 * (3 - x % 4)) & 15);
    }
    case Content::noise:
        break;
    }
    static const std::vector<uint8_t> noise = [] {
        std::mt19937 random(98);
        std::vector<uint8_t> v(640 * 400);
        for (uint8_t& p : v) p = static_cast<uint8_t>(random() & 15);
        return v;
    }();
    return noise[static_cast<size_t>(y) * 640 + x];
}

SaverScreen::SaverScreen() : screen(std::make_unique<ScreenDevice>()) {
    screen_power_on(*screen);
    // Registers that differ from any palette file the tests write.
    for (int n = 0; n < 16; ++n)
        palette_set_entry(*screen, n, static_cast<uint8_t>(15 - n), 3, static_cast<uint8_t>(n));
}

void SaverScreen::paint(Content content) {
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) set_pixel(*screen, x, y, content_pixel(content, x, y));
}

void SaverScreen::save() const {
    write_file(device(), std::string(reinterpret_cast<const char*>(screen.get()), sizeof(ScreenDevice)));
}

void SaverScreen::write_palette_file(const std::string& name, const std::vector<uint8_t>& rgb) const {
    write_file(dir.file(name.substr(0, name.rfind('.')) + ".RGB"), std::string(rgb.begin(), rgb.end()));
}

ProcessOptions SaverScreen::options() const {
    return {.cwd = dir.path, .env = {{"PC98_SCREEN", device()}}, .close_stdin = true};
}

ProcessResult SaverScreen::run(const std::string& tool, const std::vector<std::string>& args) const {
    return run_process(tool, args, options());
}

std::vector<std::string> SaverScreen::files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> test_palette() {
    std::vector<uint8_t> rgb;
    for (int n = 0; n < 16; ++n) rgb.insert(rgb.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>((n * 7) & 15),
                                                        static_cast<uint8_t>(15 - n)});
    rgb[3 * 5 + 1] = 0x2C;  // above 15: shows as its low four bits
    return rgb;
}
