// pngdsave: the PNG it writes holds exactly the clipped screen area in the undimmed
// palette, as libpng reads it; the empty area and bad arguments write nothing.
#include "support/process.h"
#include "support/row_name.h"
#include "support/saver_fixture.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

struct PngPicture {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<std::array<uint8_t, 3>> pixels;  // red, green, blue of each pixel
};

// Reads a PNG with libpng's simplified interface; an empty string on success.
std::string read_png(const std::string& path, PngPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return image.message;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return image.message;
    for (size_t i = 0; i < rgb.size(); i += 3) picture.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return "";
}

struct AreaCase {
    const char* name;
    const char* option;
    int x1, y1, x2, y2;  // the area the file must hold: clipped, never rounded
};

const AreaCase kAreas[] = {
    {.name = "full screen", .option = "-s0,0,639,399", .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
    {.name = "unaligned edges kept", .option = "-s3,5,100,50", .x1 = 3, .y1 = 5, .x2 = 100, .y2 = 50},
    {.name = "one pixel", .option = "-s13,7,13,7", .x1 = 13, .y1 = 7, .x2 = 13, .y2 = 7},
    {.name = "right and bottom edges", .option = "-s630,390,639,399", .x1 = 630, .y1 = 390, .x2 = 639, .y2 = 399},
    {.name = "clipped to the screen", .option = "-s-20,-5,700,500", .x1 = 0, .y1 = 0, .x2 = 639, .y2 = 399},
};

class PngdsaveArea : public testing::TestWithParam<AreaCase> {};

TEST_P(PngdsaveArea, FileHoldsTheScreenAreaInTheUndimmedPalette) {
    const AreaCase& c = GetParam();
    SaverScreen s;
    s.paint(Content::dithered);
    s.save();
    const std::vector<uint8_t> rgb = test_palette();
    s.write_palette_file("PIC.MAG", rgb);
    ProcessResult r = s.run("pngdsave", {c.option, "PIC.MAG"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(s.files(), std::vector<std::string>({"PIC.PNG", "PIC.RGB", "screen.dev"}));
    PngPicture png;
    ASSERT_EQ(read_png(s.dir.file("PIC.PNG"), png), "");
    EXPECT_TRUE(png.indexed);
    ASSERT_EQ(png.width, c.x2 - c.x1 + 1);
    ASSERT_EQ(png.height, c.y2 - c.y1 + 1);
    int wrong = 0;
    for (int y = c.y1; y <= c.y2; ++y)
        for (int x = c.x1; x <= c.x2; ++x) {
            const int n = get_pixel(*s.screen, x, y);
            const std::array<uint8_t, 3> expected = {static_cast<uint8_t>((rgb[3 * n] & 15) * 17),
                                                     static_cast<uint8_t>((rgb[3 * n + 1] & 15) * 17),
                                                     static_cast<uint8_t>((rgb[3 * n + 2] & 15) * 17)};
            wrong += png.pixels[static_cast<size_t>(y - c.y1) * png.width + (x - c.x1)] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Areas, PngdsaveArea, testing::ValuesIn(kAreas), RowName());

TEST(Pngdsave, TheNameTakesPngForItsExtension) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"PIC.MAG", "PIC.PNG"},
        {"NOEXT", "NOEXT.PNG"},
        {"A.B.MAG", "A.B.PNG"},
        {"it's $x; `y`.MAG", "it's $x; `y`.PNG"},
    };
    for (const auto& [given, written] : names) {
        SCOPED_TRACE(given);
        SaverScreen s;
        s.save();
        ASSERT_EQ(s.run("pngdsave", {"-s0,0,7,0", given}).exit_code, 0);
        EXPECT_EQ(s.files(), std::vector<std::string>({written, "screen.dev"}));
    }
}

TEST(Pngdsave, AnAreaOffTheScreenOrBadArgumentsWriteNothing) {
    SaverScreen s;
    ProcessResult r = s.run("pngdsave", {"-s0,0,639", "PIC.MAG"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err.rfind("pngdsave: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nusage: pngdsave -sX1,Y1,X2,Y2 NAME.MAG\n"), std::string::npos) << r.err;
    EXPECT_TRUE(s.files().empty());
    s.save();
    r = s.run("pngdsave", {"-s-112,0,-113,-1", "PIC.MAG"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(s.files(), std::vector<std::string>({"screen.dev"}));
}

// zrvl -Epngdsave turns every picture file of a directory into a PNG of its last picture.
TEST(Pngdsave, ZrvlConvertsPictureFilesToPng) {
    SaverScreen s;
    s.save();
    std::string tile;
    for (int i = 0; i < 7168; ++i) tile += static_cast<char>(i * 37 % 251);
    write_file(s.dir.file("A.ZRV"), tile);
    write_file(s.dir.file("b.p"), tile + tile);
    ProcessResult r = s.run("zrvl", {"-Epngdsave", "*.*"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(s.files(), std::vector<std::string>({"A.PNG", "A.ZRV", "B.PNG", "b.p", "screen.dev"}));
    for (const char* name : {"A.PNG", "B.PNG"}) {
        PngPicture png;
        ASSERT_EQ(read_png(s.dir.file(name), png), "") << name;
        EXPECT_EQ(png.width, 112);
        EXPECT_EQ(png.height, 128);
    }
}

}  // namespace
