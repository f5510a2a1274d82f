// The placement and shape chunks of every PNG the project writes, read back with libpng:
// zrvunpack (oFFs, pHYs, tEXt), pngdsave (oFFs, pHYs), zrvpack-draw, pc98screen png and
// pc98view (pHYs). Square pixels unless a program is asked for the 4:3 stretch.
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_dump.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>

namespace {

// A pixel of the 4:3 stretch: 1.2 times as tall as it is wide, so 6 pixels a unit across to 5 down.
const std::array<uint32_t, 2> kStretched = {6, 5};
const std::array<uint32_t, 2> kSquare = {1, 1};

TEST(PngChunks, ZrvunpackWritesPlacementShapeAndWhatThePictureIs) {
    DeviceDir scene;
    write_file(scene.dir.file("MIXED.P"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/MIXED.P"));
    ASSERT_EQ(scene.run("zrvunpack", {"MIXED.P"}).exit_code, 0);
    const PngChunks c = read_png_chunks(scene.dir.file("MIXED-001.png"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.width, 128);
    EXPECT_EQ(c.height, 64);
    EXPECT_EQ(c.offset, (std::array<int32_t, 2>{256, 168}));
    EXPECT_EQ(c.offset_unit, PNG_OFFSET_PIXEL);
    EXPECT_EQ(c.pixels_per_unit, kSquare);
    EXPECT_EQ(c.pixels_per_unit_unit, PNG_RESOLUTION_UNKNOWN);
    const std::map<std::string, std::string> texts = {
        {"Software", "zrvunpack"}, {"Source file", "MIXED.P"}, {"Picture", "1"}, {"Kind", "beta"}};
    EXPECT_EQ(c.texts, texts);
}

TEST(PngChunks, NonAsciiSourceNameKeepsItsText) {
    DeviceDir scene;
    write_file(scene.dir.file("\xe7\xb5\xb5.ZRV"), tiny_zrv(2, 3, "abcd"));
    ASSERT_EQ(scene.run("zrvunpack", {"\xe7\xb5\xb5.ZRV"}).exit_code, 0);
    const PngChunks c = read_png_chunks(scene.dir.file("\xe7\xb5\xb5-000.png"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.texts.at("Source file"), "\xe7\xb5\xb5.ZRV");
    EXPECT_EQ(c.offset, (std::array<int32_t, 2>{16, 3}));
}

// pngdsave's oFFs is where its area was, so zrvpack --at png puts the area back there.
TEST(PngChunks, PngdsaveAreaGoesBackWhereItWas) {
    DeviceDir scene;
    write_file(scene.dir.file("MIXED.P"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/MIXED.P"));
    const std::string screen = show_on(scene, std::string(kDumpBytes, '\0'), "MIXED.P");
    ASSERT_EQ(scene.run("pngdsave", {"-s256,168,383,231", "AREA.MAG"}).exit_code, 0);
    const PngChunks c = read_png_chunks(scene.dir.file("AREA.PNG"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.offset, (std::array<int32_t, 2>{256, 168}));
    EXPECT_EQ(c.offset_unit, PNG_OFFSET_PIXEL);
    EXPECT_EQ(c.pixels_per_unit, kSquare);
    const ProcessResult packed = scene.run("zrvpack", {"--kind", "beta", "--at", "png", "AREA.PNG", "-o", "BACK.ZRV"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    const std::string back = show_on(scene, std::string(kDumpBytes, '\0'), "BACK.ZRV");
    int wrong = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= 256 && x < 384 && y >= 168 && y < 232;
            if (inside && dump_pixel(back, x, y) != dump_pixel(screen, x, y)) ++wrong;
            if (!inside && dump_pixel(back, x, y) != 0) ++outside;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0);
}

// zrvunpack's and zrvpack-draw's pictures keep their own pixels, to be packed again, and
// record the shape asked for; pictures of the screen are drawn in it, so their pixels are square.
struct ScreenPngCase {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    int height;
    std::array<uint32_t, 2> shape;
};

const ScreenPngCase kScreenPngs[] = {
    {.name = "pc98screen png", .tool = "pc98screen", .args = {"png", "out.png"}, .height = 400,
     .shape = kSquare},
    {.name = "pc98screen scaled", .tool = "pc98screen", .args = {"png", "out.png", "--scale", "2"}, .height = 800,
     .shape = kSquare},
    {.name = "pc98screen square asked for", .tool = "pc98screen", .args = {"png", "out.png", "--aspect=1:1"}, .height = 400,
     .shape = kSquare},
    {.name = "pc98screen aspect alone stretches to 4:3", .tool = "pc98screen", .args = {"png", "out.png", "--aspect"}, .height = 480,
     .shape = kSquare},
    {.name = "pc98screen aspect 4:3 scaled", .tool = "pc98screen", .args = {"png", "out.png", "--aspect=4:3", "--scale=2"}, .height = 960,
     .shape = kSquare},
    {.name = "pc98view frame", .tool = "pc98view", .args = {"--once", "out.png"}, .height = 400,
     .shape = kSquare},
    {.name = "pc98view frame in 4:3", .tool = "pc98view", .args = {"--once", "out.png", "--aspect", "4:3"}, .height = 480,
     .shape = kSquare},
    {.name = "zrvpack-draw", .tool = "zrvpack-draw", .args = {"card", "out.png"}, .height = 400,
     .shape = kSquare},
    {.name = "zrvpack-draw in 4:3 records the stretch", .tool = "zrvpack-draw", .args = {"--aspect=4:3", "card", "out.png"}, .height = 400,
     .shape = kStretched},
};

class ScreenPngShape : public testing::TestWithParam<ScreenPngCase> {};

TEST_P(ScreenPngShape, PngCarriesThePixelShapeAndNoPlacement) {
    const ScreenPngCase& c = GetParam();
    DeviceDir scene;
    const ProcessResult r = scene.run(c.tool, c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const PngChunks chunks = read_png_chunks(scene.dir.file("out.png"));
    ASSERT_EQ(chunks.error, "");
    EXPECT_EQ(chunks.height, c.height);
    EXPECT_EQ(chunks.pixels_per_unit, c.shape);
    EXPECT_EQ(chunks.pixels_per_unit_unit, PNG_RESOLUTION_UNKNOWN);
    EXPECT_FALSE(chunks.offset.has_value());
}

INSTANTIATE_TEST_SUITE_P(Tools, ScreenPngShape, testing::ValuesIn(kScreenPngs),
                         RowName());

// zrvunpack records the 4:3 stretch in every PNG when asked, its pixels unchanged.
TEST(PngChunks, ZrvunpackRecordsTheShapeAskedFor) {
    DeviceDir scene;
    write_file(scene.dir.file("MIXED.P"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/MIXED.P"));
    ASSERT_EQ(scene.run("zrvunpack", {"--aspect", "4:3", "-o", "wide", "MIXED.P"}).exit_code, 0);
    ASSERT_EQ(scene.run("zrvunpack", {"-o", "square", "MIXED.P"}).exit_code, 0);
    const PngChunks c = read_png_chunks(scene.dir.file("wide/MIXED-001.png"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.height, 64);
    EXPECT_EQ(c.pixels_per_unit, kStretched);
    RgbPicture wide, square;
    ASSERT_TRUE(read_png_rgb(scene.dir.file("wide/MIXED-001.png"), wide));
    ASSERT_TRUE(read_png_rgb(scene.dir.file("square/MIXED-001.png"), square));
    EXPECT_EQ(wide.rgb, square.rgb);
    const ProcessResult refused = scene.run("zrvunpack", {"--aspect=16:9", "MIXED.P"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.err.find("--aspect takes 1:1 or 4:3"), std::string::npos) << refused.err;
}

}  // namespace
