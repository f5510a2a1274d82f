// magdsave: the MAG files it writes decode to the screen area and the undimmed palette;
// clipping, the empty area, bad arguments, and replacing an earlier file.
#include "palette/presets.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/saver_fixture.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A 16-colour MAG file read back, as a decoder of the format reads it.
struct MagPicture {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<std::array<uint8_t, 3>> colors;  // red, green, blue of each entry, 8 bits
    std::vector<uint8_t> pixels;                 // row by row
    uint32_t flag_b_size = 0, pixel_size = 0;
    std::array<int, 16> flag_uses{};             // units decoded with each flag
};

// Unit offsets (units of 4 pixels, lines) of the copy flags 1..15.
constexpr int kSource[16][2] = {{0, 0},   {-1, 0},  {-2, 0},  {-4, 0},  {0, -1},  {-1, -1},
                                {0, -2},  {-1, -2}, {-2, -2}, {0, -4},  {-1, -4}, {-2, -4},
                                {0, -8},  {-1, -8}, {-2, -8}, {0, -16}};

uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// Decodes a MAKI02 16-colour file; an empty string on success, else what is wrong.
std::string decode_mag(const std::string& b, MagPicture& m) {
    if (b.compare(0, 8, "MAKI02  ") != 0) return "no signature";
    const size_t end_of_comment = b.find('\x1a', 12);
    if (end_of_comment == std::string::npos) return "no end of comment";
    const size_t h = end_of_comment + 1;
    if (b.size() < h + 80) return "short header";
    if (b[h + 3] != 0) return "not a 16-colour 400-line picture";
    m.x1 = le(b, h + 4, 2), m.y1 = le(b, h + 6, 2), m.x2 = le(b, h + 8, 2), m.y2 = le(b, h + 10, 2);
    if (m.x1 % 8 != 0 || m.x2 % 8 != 7 || m.y2 < m.y1) return "bad area";
    const uint32_t flag_a = le(b, h + 12, 4), flag_b = le(b, h + 16, 4), pixel_data = le(b, h + 24, 4);
    m.flag_b_size = le(b, h + 20, 4), m.pixel_size = le(b, h + 28, 4);
    if (h + flag_b + m.flag_b_size > b.size() || h + pixel_data + m.pixel_size > b.size()) return "sizes past the end";
    for (int n = 0; n < 16; ++n) {
        const size_t p = h + 32 + 3 * n;
        const auto byte = [&](size_t at) { return static_cast<uint8_t>(b[at]); };
        m.colors.push_back({byte(p + 1), byte(p), byte(p + 2)});
    }
    const int width = m.x2 - m.x1 + 1, height = m.y2 - m.y1 + 1, per_line = width / 8;
    if ((static_cast<size_t>(per_line) * height + 7) / 8 > flag_b - flag_a) return "short flag A";
    m.pixels.assign(static_cast<size_t>(width) * height, 0);
    std::vector<uint8_t> flags(per_line, 0);
    size_t bit = 0, next_b = 0, next_pixel = 0;
    for (int y = 0; y < height; ++y)
        for (int j = 0; j < per_line; ++j, ++bit) {
            if (static_cast<uint8_t>(b[h + flag_a + bit / 8]) & 0x80 >> (bit % 8)) {
                if (next_b >= m.flag_b_size) return "flag B overrun";
                flags[j] ^= static_cast<uint8_t>(b[h + flag_b + next_b++]);
            }
            for (int half = 0; half < 2; ++half) {
                const int f = half == 0 ? flags[j] >> 4 : flags[j] & 15, ux = 2 * j + half;
                ++m.flag_uses[f];
                uint8_t* unit = &m.pixels[static_cast<size_t>(y) * width + 4 * ux];
                if (f == 0) {
                    if (next_pixel + 2 > m.pixel_size) return "pixel data overrun";
                    for (int k = 0; k < 2; ++k) {
                        const uint8_t v = static_cast<uint8_t>(b[h + pixel_data + next_pixel++]);
                        unit[2 * k] = v >> 4;
                        unit[2 * k + 1] = v & 15;
                    }
                    continue;
                }
                const int sx = ux + kSource[f][0], sy = y + kSource[f][1];
                if (sx < 0 || sy < 0) return "copy from outside the picture";
                for (int k = 0; k < 4; ++k) unit[k] = m.pixels[static_cast<size_t>(sy) * width + 4 * sx + k];
            }
        }
    if (next_b != m.flag_b_size || next_pixel != m.pixel_size) return "data left over";
    return "";
}

// Bytes of flag B and pixel data under the usual first-match choice of flags.
uint32_t first_match_bytes(const MagPicture& m) {
    static const int order[15] = {1, 4, 5, 6, 7, 9, 10, 2, 8, 11, 12, 13, 14, 3, 15};
    const int width = m.x2 - m.x1 + 1, height = m.y2 - m.y1 + 1, units = width / 4;
    auto unit = [&](int ux, int y) {
        return std::string(m.pixels.begin() + y * width + 4 * ux, m.pixels.begin() + y * width + 4 * ux + 4);
    };
    std::vector<uint8_t> above(units / 2, 0);
    uint32_t bytes = 0;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> line(units / 2, 0);
        for (int ux = 0; ux < units; ++ux) {
            int flag = 0;
            for (int f : order) {
                const int sx = ux + kSource[f][0], sy = y + kSource[f][1];
                if (sx >= 0 && sy >= 0 && unit(sx, sy) == unit(ux, y)) {
                    flag = f;
                    break;
                }
            }
            if (flag == 0) bytes += 2;
            line[ux / 2] = static_cast<uint8_t>(line[ux / 2] | flag << (ux % 2 ? 0 : 4));
        }
        for (size_t j = 0; j < line.size(); ++j) bytes += line[j] != above[j];
        above = line;
    }
    return bytes;
}

std::array<uint8_t, 3> shown(const std::vector<uint8_t>& rgb, int n) {
    return {static_cast<uint8_t>((rgb[3 * n] & 15) * 17), static_cast<uint8_t>((rgb[3 * n + 1] & 15) * 17),
            static_cast<uint8_t>((rgb[3 * n + 2] & 15) * 17)};
}

// Checks that a MAG file holds the screen's area and the palette, and is no larger than
// the first-match search would make it.
MagPicture expect_mag_of_screen(const SaverScreen& s, const std::string& name, int x1, int y1, int x2, int y2,
                                const std::vector<uint8_t>& rgb) {
    MagPicture m;
    const std::string problem = decode_mag(read_file(s.dir.file(name)), m);
    EXPECT_EQ(problem, "");
    if (!problem.empty()) return m;
    EXPECT_EQ(std::vector<int>({m.x1, m.y1, m.x2, m.y2}), std::vector<int>({x1, y1, x2, y2}));
    if (m.x1 != x1 || m.y1 != y1 || m.x2 != x2 || m.y2 != y2) return m;
    for (int n = 0; n < 16; ++n) EXPECT_EQ(m.colors[n], shown(rgb, n)) << "entry " << n;
    const int width = x2 - x1 + 1;
    int wrong = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            wrong += m.pixels[static_cast<size_t>(y - y1) * width + (x - x1)] != get_pixel(*s.screen, x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(m.flag_b_size + m.pixel_size, first_match_bytes(m));
    return m;
}

struct AreaCase {
    const char* name;
    Content content;
    const char* option;
    int x1, y1, x2, y2;  // the area the file must hold
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

const AreaCase kAreas[] = {
    {.name = "full screen of dithered art", .content = Content::dithered, .option = "-s0,0,639,399",
     .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
    {.name = "full screen of noise", .content = Content::noise, .option = "-s0,0,639,399",
     .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
    {.name = "full screen of bands for every copy flag", .content = Content::copy_bands, .option = "-s0,0,639,399",
     .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
    {.name = "full screen of one colour", .content = Content::flat, .option = "-s0,0,639,399",
     .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
    {.name = "raw tile", .content = Content::dithered, .option = "-s0,0,111,127",
     .x1 = 0, .y1 = 0, .x2 = 111, .y2 = 127},
    {.name = "one unit wide", .content = Content::dithered, .option = "-s8,10,15,60",
     .x1 = 8, .y1 = 10, .x2 = 15, .y2 = 60},
    {.name = "one pixel, rounded to a byte", .content = Content::noise, .option = "-s13,7,13,7",
     .x1 = 8, .y1 = 7, .x2 = 15, .y2 = 7},
    {.name = "right and bottom edges", .content = Content::dithered, .option = "-s600,350,639,399",
     .x1 = 600, .y1 = 350, .x2 = 639, .y2 = 399},
    {.name = "unaligned edges rounded out", .content = Content::noise, .option = "-s3,5,100,50",
     .x1 = 0, .y1 = 5, .x2 = 103, .y2 = 50},
    {.name = "clipped to the screen", .content = Content::dithered, .option = "-s-20,-5,700,500",
     .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
    {.name = "16-bit numbers off the top left", .content = Content::noise, .option = "-s-32768,-32768,20,3",
     .x1 = 0, .y1 = 0, .x2 = 23, .y2 = 3},
};

class MagdsaveArea : public testing::TestWithParam<AreaCase> {};

TEST_P(MagdsaveArea, FileDecodesToTheScreenAreaInTheUndimmedPalette) {
    const AreaCase& c = GetParam();
    SaverScreen s;
    s.paint(c.content);
    s.save();
    s.write_palette_file("PIC.MAG", test_palette());
    ProcessResult r = s.run("magdsave", {c.option, "PIC.MAG"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const MagPicture m = expect_mag_of_screen(s, "PIC.MAG", c.x1, c.y1, c.x2, c.y2, test_palette());
    // The bands leave the encoder one good choice of copy after another: all are tried.
    if (c.content == Content::copy_bands) {
        for (int f = 1; f < 16; ++f) EXPECT_GT(m.flag_uses[f], 0) << "flag " << f;
    }
    // Nothing but the file is left behind.
    EXPECT_EQ(s.files(), std::vector<std::string>({"PIC.MAG", "PIC.RGB", "screen.dev"}));
}

INSTANTIATE_TEST_SUITE_P(Areas, MagdsaveArea, testing::ValuesIn(kAreas), RowName());

TEST(Magdsave, WithoutAWholePaletteFileTheRegistersAreUsed) {
    SaverScreen s;
    s.paint(Content::dithered);
    s.save();
    std::vector<uint8_t> registers;
    for (int n = 0; n < 16; ++n) registers.insert(registers.end(), s.screen->palette[n], s.screen->palette[n] + 3);
    for (const char* palette_file : {"none", "short"}) {
        SCOPED_TRACE(palette_file);
        if (std::string(palette_file) == "short") write_file(s.dir.file("PIC.RGB"), std::string(47, '\x0f'));
        ASSERT_EQ(s.run("magdsave", {"-s0,0,63,31", "PIC.MAG"}).exit_code, 0);
        expect_mag_of_screen(s, "PIC.MAG", 0, 0, 63, 31, registers);
    }
}

TEST(Magdsave, AnAreaOffTheScreenWritesNothing) {
    SaverScreen s;
    s.save();
    write_file(s.dir.file("OLD.MAG"), "earlier file");
    // The area after a failed first load, and areas wholly beside the screen.
    for (const char* option : {"-s-112,0,-113,-1", "-s640,0,700,10", "-s0,400,639,420", "-s50,10,40,20"}) {
        SCOPED_TRACE(option);
        ProcessResult r = s.run("magdsave", {option, "PIC.MAG"});
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        r = s.run("magdsave", {option, "OLD.MAG"});
        EXPECT_NE(r.exit_code, 0);
    }
    EXPECT_EQ(s.files(), std::vector<std::string>({"OLD.MAG", "screen.dev"}));
    EXPECT_EQ(read_file(s.dir.file("OLD.MAG")), "earlier file");
}

TEST(Magdsave, MalformedArgumentsGiveTheUsageAndWriteNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-s0,0,639,399"},
        {"PIC.MAG"},
        {"-s0,0,639,399", "PIC.MAG", "extra"},
        {"PIC.MAG", "-s0,0,639,399"},
        {"-x0,0,639,399", "PIC.MAG"},
        {"-S0,0,639,399", "PIC.MAG"},
        {"-s", "PIC.MAG"},
        {"-s0,0,639", "PIC.MAG"},
        {"-s0,0,639,399,", "PIC.MAG"},
        {"-s0,0,639,399,5", "PIC.MAG"},
        {"-s0,,639,399", "PIC.MAG"},
        {"-s 0,0,639,399", "PIC.MAG"},
        {"-s+0,0,639,399", "PIC.MAG"},
        {"-s0,0x0,639,399", "PIC.MAG"},
        {"-s0,0,639,399x", "PIC.MAG"},
        {"-s99999999999,0,639,399", "PIC.MAG"},
        {"-s0,0,639,399", ""},
        {"-s0,0,639,399", "sub/"},
    };
    SaverScreen s;  // no device file: a usage run must not create one
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        ProcessResult r = s.run("magdsave", args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err.rfind("magdsave: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nusage: magdsave -sX1,Y1,X2,Y2 NAME.MAG\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(s.files().empty());
}

TEST(Magdsave, ReplacesAnEarlierFileOnlyByAWholeOne) {
    SaverScreen s;
    s.paint(Content::noise);
    s.save();
    write_file(s.dir.file("PIC.MAG"), "earlier file");
    // An ordinary user cannot write into a directory of root's: the earlier file stays.
    chmod(s.dir.path.c_str(), 0555);
    chmod(s.device().c_str(), 0666);
    ProcessOptions options = s.options();
    options.unprivileged = true;
    ProcessResult r = run_process("magdsave", {"-s0,0,639,399", "PIC.MAG"}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("PIC.MAG"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(s.dir.file("PIC.MAG")), "earlier file");
    EXPECT_EQ(s.files(), std::vector<std::string>({"PIC.MAG", "screen.dev"}));

    // Writable again: the whole new file takes the name.
    chmod(s.dir.path.c_str(), 0755);
    ASSERT_EQ(s.run("magdsave", {"-s0,0,639,399", "PIC.MAG"}).exit_code, 0);
    expect_mag_of_screen(s, "PIC.MAG", 0, 0, 639, 399, [&] {
        std::vector<uint8_t> registers;
        for (int n = 0; n < 16; ++n) registers.insert(registers.end(), s.screen->palette[n], s.screen->palette[n] + 3);
        return registers;
    }());
}

// zrvl -M runs magdsave from beside itself after each file: the MAG holds the last
// picture's area of the screen as zrvl left it, in that picture's palette, and no
// palette file is left.
TEST(Magdsave, ZrvlSavesEachPictureFileAsMag) {
    SaverScreen s;
    s.paint(Content::dithered);
    s.save();
    std::string tiles;  // two headerless raw tiles of noise, side by side
    for (int i = 0; i < 2 * 7168; ++i) tiles += static_cast<char>(content_pixel(Content::noise, i % 640, i / 640) * 17);
    write_file(s.dir.file("pics.p"), tiles);
    // The same first tile, so that both files leave the same columns 0..13.
    write_file(s.dir.file("ONE.ZRV"), tiles.substr(0, 7168));
    ProcessOptions options = s.options();
    options.env["PATH"] = "/usr/bin:/bin";
    ProcessResult r = run_process("zrvl", {"-M", "ONE.ZRV", "pics.p"}, options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(s.files(), std::vector<std::string>({"ONE.MAG", "ONE.ZRV", "PICS.MAG", "pics.p", "screen.dev"}));

    const std::string device = read_file(s.device());
    ASSERT_EQ(device.size(), sizeof(ScreenDevice));
    std::memcpy(s.screen.get(), device.data(), device.size());
    const std::vector<uint8_t> preset6(preset_palettes[6].rgb, preset_palettes[6].rgb + 48);
    expect_mag_of_screen(s, "ONE.MAG", 0, 0, 111, 127, preset6);
    expect_mag_of_screen(s, "PICS.MAG", 112, 0, 223, 127, preset6);
}

// A picture file in another directory, shown dimmed: its MAG lies in the current
// directory and holds the undimmed palette, not the registers.
TEST(Magdsave, ZrvlSavesAFileElsewhereInItsUndimmedPalette) {
    SaverScreen s;
    s.save();
    ASSERT_EQ(mkdir(s.dir.file("pics").c_str(), 0755), 0);
    std::string tile;
    for (int i = 0; i < 7168; ++i) tile += static_cast<char>(content_pixel(Content::noise, i % 640, i / 640) * 17);
    write_file(s.dir.file("pics/ONE.ZRV"), tile);
    const ProcessResult r = s.run("zrvl", {"-M", "-V50", "pics/ONE.ZRV"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(s.files(), std::vector<std::string>({"ONE.MAG", "pics", "screen.dev"}));

    const std::string device = read_file(s.device());
    ASSERT_EQ(device.size(), sizeof(ScreenDevice));
    std::memcpy(s.screen.get(), device.data(), device.size());
    const std::vector<uint8_t> preset6(preset_palettes[6].rgb, preset_palettes[6].rgb + 48);
    ASSERT_NE(std::memcmp(s.screen->palette, preset6.data(), 48), 0) << "the registers hold the dimmed palette";
    expect_mag_of_screen(s, "ONE.MAG", 0, 0, 111, 127, preset6);
}

}  // namespace
