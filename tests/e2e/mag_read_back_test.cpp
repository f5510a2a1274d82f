// The MAG files the project writes, read back by the tools: `zrvl -M` over the samples and
// magdsave over areas of odd places and widths, each file opened by zrvunpack (PNG, and
// --info --json in its manual's schema), zrvthumb and zrvpack, always with exactly the
// screen's pixels of its area and the palette it was saved in.
#include "support/device_dir.h"
#include "support/json_schema.h"
#include "support/loader_screen.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Saved {
    std::string name;
    std::string sample;
    std::string area;  // magdsave's -s; empty for zrvl -M
    int x, y, width, height;  // the MAG's picture: the area taken to whole bytes
};

const Saved kSaved[] = {
    {.name = "CARD by zrvl -M", .sample = "CARD.ZRV", .area = "", .x = 0, .y = 0, .width = 640, .height = 400},
    {.name = "LANDSCAP by zrvl -M", .sample = "LANDSCAP.ZRV", .area = "", .x = 0, .y = 0, .width = 640, .height = 400},
    // zrvl -M saves the area of a file's last picture
    {.name = "MIXED by zrvl -M", .sample = "MIXED.P", .area = "", .x = 520, .y = 272, .width = 112, .height = 128},
    {.name = "TILES by zrvl -M", .sample = "TILES.P", .area = "", .x = 448, .y = 0, .width = 112, .height = 128},
    {.name = "area on odd lines", .sample = "CARD.ZRV", .area = "-s8,1,327,398", .x = 8, .y = 1, .width = 320,
     .height = 398},
    {.name = "narrowest area", .sample = "LANDSCAP.ZRV", .area = "-s632,399,639,399", .x = 632, .y = 399, .width = 8,
     .height = 1},
    {.name = "area off whole bytes", .sample = "MIXED.P", .area = "-s13,7,100,50", .x = 8, .y = 7, .width = 96,
     .height = 44},
};

std::string sample(const std::string& name) { return ZRVL_SOURCE_DIR "/samples/" + name; }

// "rrggbb" of the palette register n, 4-bit values taken to 8 bits.
std::string register_hex(const ScreenDevice& s, int n) {
    char hex[7];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", (s.palette[n][0] & 15) * 17, (s.palette[n][1] & 15) * 17,
                  (s.palette[n][2] & 15) * 17);
    return hex;
}

// The pixels of the PNG equal the screen's at (x, y) on.
testing::AssertionResult shows_area(const RgbPicture& png, const RgbPicture& screen, int x, int y) {
    for (int v = 0; v < png.height; ++v)
        for (int u = 0; u < png.width; ++u)
            if (png.at(u, v) != screen.at(x + u, y + v))
                return testing::AssertionFailure() << "pixel " << u << "," << v << " differs";
    return testing::AssertionSuccess();
}

class MagSaved : public testing::TestWithParam<Saved> {};

TEST_P(MagSaved, ReadsBackAsTheScreensAreaInItsPalette) {
    const Saved& c = GetParam();
    DeviceDir d;
    write_file(d.dir.file(c.sample), read_file(sample(c.sample)));
    if (c.area.empty()) {
        const ProcessResult r = d.run("zrvl", {"-C", "-M", c.sample});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    } else {
        ASSERT_EQ(d.run("zrvl", {"-C", c.sample}).exit_code, 0);
        const ProcessResult r = d.run("magdsave", {c.area, "SAVED.MAG"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    const std::string mag = c.area.empty() ? c.sample.substr(0, c.sample.find('.')) + ".MAG" : "SAVED.MAG";
    const RgbPicture screen = loader_screen(sample(c.sample));

    const ProcessResult info = d.run("zrvunpack", {"--info", "--json", mag});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_TRUE(follows_schema(info.out, man_page_schema("zrvunpack.1")));
    const nlohmann::json picture = nlohmann::json::parse(info.out)["files"][0]["pictures"][0];
    EXPECT_EQ(picture["kind"], "mag");
    EXPECT_EQ(picture["x"], c.x);
    EXPECT_EQ(picture["y"], c.y);
    EXPECT_EQ(picture["width"], c.width);
    EXPECT_EQ(picture["height"], c.height);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(picture["palette"]["own"][n], register_hex(d.screen(), n)) << "entry " << n;

    ASSERT_EQ(d.run("zrvunpack", {"-o", "out", mag}).exit_code, 0);
    const std::string png = d.dir.file("out/" + mag.substr(0, mag.size() - 4) + ".png");
    RgbPicture unpacked;
    ASSERT_TRUE(read_png_rgb(png, unpacked));
    EXPECT_EQ(unpacked.width, c.width);
    EXPECT_EQ(unpacked.height, c.height);
    EXPECT_EQ(read_png_chunks(png).offset, (std::array<int32_t, 2>{c.x, c.y}));
    EXPECT_TRUE(shows_area(unpacked, screen, c.x, c.y));

    // A thumbnail at the picture's own size is the picture.
    const int side = std::max(c.width, c.height);
    ASSERT_EQ(d.run("zrvthumb", {"-s", std::to_string(std::min(side, 640)), mag, "thumb.png"}).exit_code, 0);
    RgbPicture thumb;
    ASSERT_TRUE(read_png_rgb(d.dir.file("thumb.png"), thumb));
    if (side <= 640) {
        EXPECT_TRUE(thumb.rgb == unpacked.rgb);
    }

    // Packed as a picture of its own, it shows the same area again.
    const ProcessResult packed = d.run("zrvpack", {mag, "-o", "BACK.ZRV"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_TRUE(shows_area(unpacked, loader_screen(d.dir.file("BACK.ZRV")), c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(Files, MagSaved, testing::ValuesIn(kSaved), RowName());

TEST(MagRead, AHostileFileIsRefusedWithItsReasonAndNothingWritten) {
    DeviceDir d;
    write_file(d.dir.file("CARD.ZRV"), read_file(sample("CARD.ZRV")));
    ASSERT_EQ(d.run("zrvl", {"-C", "-M", "CARD.ZRV"}).exit_code, 0);
    std::string mag = read_file(d.dir.file("CARD.MAG"));
    write_file(d.dir.file("CUT.MAG"), mag.substr(0, mag.size() / 2));
    const ProcessResult unpack = d.run("zrvunpack", {"-o", "out", "CUT.MAG"});
    EXPECT_EQ(unpack.exit_code, 1);
    EXPECT_EQ(unpack.err, "zrvunpack: CUT.MAG: flag A lies outside the file\n");
    EXPECT_FALSE(file_exists(d.dir.file("out/CUT.png")));
    const ProcessResult thumb = d.run("zrvthumb", {"CUT.MAG", "thumb.png"});
    EXPECT_EQ(thumb.err, "zrvthumb: CUT.MAG: flag A lies outside the file\n");
    EXPECT_FALSE(file_exists(d.dir.file("thumb.png")));
    const ProcessResult pack = d.run("zrvpack", {"CUT.MAG", "-o", "OUT.ZRV"});
    EXPECT_EQ(pack.exit_code, 1);
    EXPECT_NE(pack.err.find("CUT.MAG: flag A lies outside the file"), std::string::npos) << pack.err;
    EXPECT_FALSE(file_exists(d.dir.file("OUT.ZRV")));
}

}  // namespace
