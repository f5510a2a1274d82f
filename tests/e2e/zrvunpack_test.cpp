// zrvunpack: every picture out as a PNG and back through zrvpack --manifest, shown by the
// real loader on the same random screen; what a PNG cannot carry is named and marked;
// missing, empty and same-named inputs.
#include "png/png_io.h"
#include "palette/presets.h"
#include "support/picture_bytes.h"
#include "support/status_assert.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_dump.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Random bytes.
std::string random_bytes(std::mt19937& rng, size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// A fill command of count n (n >= 1) with the byte, in the shortest count form.
std::string fill(int n, uint8_t byte) {
    std::string c;
    if (n <= 15) c += static_cast<char>(n);
    else if (n <= 255) c += '\0', c += static_cast<char>(n);
    else c += '\0', c += '\1', c += static_cast<char>(n - 256);
    return c + static_cast<char>(byte);
}

// A ZRV body for the area that mixes literals, fills and fills to the foot, one plane column each.
std::string mixed_body(std::mt19937& rng, int width, int height) {
    std::string body;
    for (int column = 0; column < width * 4; ++column) {
        switch (rng() % 3) {
        case 0: body += zrv_literals(random_bytes(rng, static_cast<size_t>(height))); break;
        case 1: body += fill(height, static_cast<uint8_t>(rng())); break;
        default: body += '\xF1'; break;
        }
    }
    return body;
}

// A raw tile of random bytes that starts no header.
std::string raw_tile(std::mt19937& rng) {
    std::string tile = random_bytes(rng, 7168);
    tile[0] = 'T';
    return tile;
}

// 48 palette bytes with values from 0 to 255.
std::string raw_palette(std::mt19937& rng) { return random_bytes(rng, 48); }

struct FileCase {
    const char* name;  // the picture file's name
    std::string (*bytes)(std::mt19937&);
};

const FileCase kFiles[] = {
    {.name = "CORNERS.ZRV",
     .bytes = [](std::mt19937& rng) {
         return zrv_header(2, 0, 0, 3, 5, raw_palette(rng)) + mixed_body(rng, 3, 5) +
                zrv_header(2, 77, 395, 3, 5, raw_palette(rng)) + mixed_body(rng, 3, 5) +
                zrv_header(2, 0, 390, 80, 10, raw_palette(rng)) + mixed_body(rng, 80, 10);
     }},
    {.name = "EDGES.P",
     .bytes = [](std::mt19937& rng) {
         const std::string beta_row = random_bytes(rng, 80 * 4), beta_box = random_bytes(rng, 3 * 4 * 5);
         return zrv_header(0, 79, 0, 1, 400) + mixed_body(rng, 1, 400) + beta_header(0, 399, 80, 1) + beta_row +
                beta_header(40, 200, 3, 5) + beta_box + zrv_header(3, 10, 10, 2, 2) + mixed_body(rng, 2, 2);
     }},
    {.name = "TILES.P",
     .bytes = [](std::mt19937& rng) {
         return raw_tile(rng) + raw_tile(rng) + raw_tile(rng) + zrv_header(2, 20, 200, 4, 10, raw_palette(rng)) +
                mixed_body(rng, 4, 10) + raw_tile(rng);
     }},
    // Seven tiles: the sixth runs past column 79 onto the following lines, the seventh
    // starts a new row; header pictures past the right edge and left of column 0 wrap too.
    {.name = "SIXTH.P",
     .bytes = [](std::mt19937& rng) {
         std::string tiles;
         for (int i = 0; i < 7; ++i) tiles += raw_tile(rng);
         return tiles;
     }},
    {.name = "WRAP.ZRV",
     .bytes = [](std::mt19937& rng) {
         return zrv_header(2, 78, 100, 4, 5, raw_palette(rng)) + mixed_body(rng, 4, 5) + beta_header(-2, 50, 4, 3) +
                random_bytes(rng, 4 * 4 * 3) + zrv_header(0, 79, 396, 2, 3) + mixed_body(rng, 2, 3);
     }},
    {.name = "STRAY.ZRV",
     .bytes = [](std::mt19937& rng) {
         return zrv_header(0, 8, 8, 2, 3) + mixed_body(rng, 2, 3) + "xxxxx" + beta_header(60, 300, 20, 100) +
                random_bytes(rng, 20 * 4 * 100) + "yyy";
     }},
};

// The file's base name and extension.
std::string stem(const std::string& file) { return file.substr(0, file.find('.')); }
std::string extension(const std::string& file) { return file.substr(file.find('.')); }

class RoundTrip : public testing::TestWithParam<FileCase> {};

// Unpacked and packed again from the manifest, the file shows exactly as before, planes and
// palette registers, on random starting screens.
TEST_P(RoundTrip, RepackedFileShowsIdentically) {
    const FileCase& c = GetParam();
    DeviceDir scene;
    std::mt19937 rng(7);
    write_file(scene.dir.file(c.name), c.bytes(rng));
    const ProcessResult unpacked = scene.run("zrvunpack", {"-o", "out", c.name});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    EXPECT_EQ(unpacked.err, "");  // nothing marked, and no progress lines off a terminal
    const std::string repacked = "RE" + extension(c.name);
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "out/" + stem(c.name) + ".json", "-o", repacked});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    for (uint32_t seed : {1u, 2u}) {
        const std::string start = random_dump(seed);
        EXPECT_EQ(show_on(scene, start, c.name), show_on(scene, start, repacked)) << "start screen " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, RoundTrip, testing::ValuesIn(kFiles),
                         RowName());

TEST(RoundTripSamples, EverySampleShowsIdenticallyAfterARoundTrip) {
    DeviceDir scene;
    for (const char* sample : {"LANDSCAP.ZRV", "CARD.ZRV", "TILES.P", "MIXED.P"}) {
        write_file(scene.dir.file(sample), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/" + sample));
        ASSERT_EQ(scene.run("zrvunpack", {sample}).exit_code, 0) << sample;
        const std::string repacked = "RE" + extension(sample);
        const ProcessResult packed = scene.run("zrvpack", {"--manifest", stem(sample) + ".json", "-o", repacked});
        ASSERT_EQ(packed.exit_code, 0) << packed.err;
        const std::string start = random_dump(3);
        EXPECT_EQ(show_on(scene, start, sample), show_on(scene, start, repacked)) << sample;
    }
}

// A few pixels changed in two PNGs: the packed file shows exactly those pixels changed.
TEST(RoundTripEdit, EditedPngsShowExactlyTheEdit) {
    DeviceDir scene;
    write_file(scene.dir.file("MIXED.P"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/MIXED.P"));
    ASSERT_EQ(scene.run("zrvunpack", {"MIXED.P"}).exit_code, 0);
    struct Edit {
        const char* png;
        int x, y;       // in the picture
        int at_x, at_y; // the picture's placement
    };
    const Edit edits[] = {{"MIXED-000.png", 3, 5, 0, 0},        {"MIXED-000.png", 639, 399, 0, 0},
                          {"MIXED-001.png", 0, 0, 256, 168},    {"MIXED-001.png", 127, 63, 256, 168},
                          {"MIXED-002.png", 50, 20, 520, 272}};
    const std::string start = random_dump(4);
    std::string expected = show_on(scene, start, "MIXED.P");
    for (const Edit& e : edits) {
        IndexedImage image;
        ASSERT_TRUE(is_ok(read_png_16(scene.dir.file(e.png), image)));
        uint8_t& pixel = image.pixels[static_cast<size_t>(e.y) * image.width + e.x];
        pixel = static_cast<uint8_t>((pixel + 5) % 16);
        ASSERT_TRUE(is_ok(write_indexed_png(scene.dir.file(e.png), image)));
        set_dump_pixel(expected, e.at_x + e.x, e.at_y + e.y, pixel);
    }
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "MIXED.json", "-o", "EDITED.P"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_EQ(show_on(scene, start, "EDITED.P"), expected);
}

// The manifest as JSON.
nlohmann::json manifest_of(const DeviceDir& scene, const std::string& name) {
    return nlohmann::json::parse(read_file(scene.dir.file(name)));
}

TEST(UnpackMarks, PicturesAPngCannotCarryAreNamedAndMarked) {
    DeviceDir scene;
    const std::string file =
        tiny_zrv(0, 0, "\x01\x02\x03\x04") +
        zrv_header(0, 10, 10, 1, 2) + "\x82" + "\x16" "abcdef" +         // plane 0 copied from itself: the screen before
        zrv_header(0, 20, 20, 1, 1) + std::string("\x05\xAA", 2) +       // a fill of 5 into a 1 x 1 area runs into column 21
        beta_header(0, 399, 1, 2) + "12345678" +                         // lines 399 and 400: off the screen's foot
        zrv_header(0, 30, 30, 2, 2) + "\x13" "abc";                      // cut short: the rest is what the screen held
    write_file(scene.dir.file("DEP.ZRV"), file);
    const ProcessResult r = scene.run("zrvunpack", {"DEP.ZRV"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "zrvunpack: DEP.ZRV: picture 1 (DEP-001.png) depends on what the screen held before it; its PNG shows it "
              "on a cleared screen\n"
              "zrvunpack: DEP.ZRV: picture 2 (DEP-002.png) writes outside its own area; its PNG holds only that area\n"
              "zrvunpack: DEP.ZRV: picture 3 (DEP-003.png), 8 x 2 at 0,399, does not lie on the 640 x 400 screen; its "
              "PNG holds the 1 line on it, its bytes are kept for packing\n"
              "zrvunpack: DEP.ZRV: picture 4 (DEP-004.png) depends on what the screen held before it; its PNG shows it "
              "on a cleared screen\n");
    const nlohmann::json pictures = manifest_of(scene, "DEP.json")["pictures"];
    ASSERT_EQ(pictures.size(), 5u);
    for (const char* mark : {"screen_dependent", "writes_outside", "outside_screen"})
        EXPECT_FALSE(pictures[0].contains(mark)) << mark;
    EXPECT_EQ(pictures[1].value("screen_dependent", false), true);
    EXPECT_FALSE(pictures[1].contains("writes_outside"));
    EXPECT_EQ(pictures[2].value("writes_outside", false), true);
    EXPECT_FALSE(pictures[2].contains("screen_dependent"));
    EXPECT_EQ(pictures[3].value("outside_screen", false), true);
    EXPECT_EQ(pictures[3]["png"], "DEP-003.png");  // its line on the screen
    EXPECT_EQ(pictures[4].value("screen_dependent", false), true);
    // The marked pictures keep their own bytes, so the file packs again: those pictures
    // byte for byte, the whole showing as before on any screen.
    for (int i : {1, 2, 3, 4}) EXPECT_EQ(pictures[i]["bytes"], "DEP-00" + std::to_string(i) + ".bin");
    EXPECT_FALSE(pictures[0].contains("bytes"));
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "DEP.json", "-o", "RE.ZRV"});
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_EQ(packed.err, "");
    const std::string repacked = read_file(scene.dir.file("RE.ZRV"));
    const std::string kept = file.substr(tiny_zrv(0, 0, "\x01\x02\x03\x04").size());
    ASSERT_GE(repacked.size(), kept.size());
    EXPECT_EQ(repacked.substr(repacked.size() - kept.size()), kept);
    for (uint32_t seed : {5u, 6u}) {
        const std::string start = random_dump(seed);
        EXPECT_EQ(show_on(scene, start, "RE.ZRV"), show_on(scene, start, "DEP.ZRV")) << "start screen " << seed;
    }
}

TEST(UnpackInputs, MissingEmptyAndUnreadableInputsFailAfterTheOthersAreDone) {
    DeviceDir scene;
    write_file(scene.dir.file("EMPTY.P"), "");
    write_file(scene.dir.file("GOOD.ZRV"), tiny_zrv(5, 5, "abcd"));
    std::filesystem::create_directory(scene.dir.file("DIR.P"));
    const ProcessResult r = scene.run("zrvunpack", {"missing.P", "EMPTY.P", "DIR.P", "GOOD.ZRV"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "zrvunpack: missing.P: No such file or directory\n"
              "zrvunpack: EMPTY.P: empty file\n"
              "zrvunpack: DIR.P: a directory\n");
    EXPECT_TRUE(file_exists(scene.dir.file("GOOD-000.png")));
    EXPECT_TRUE(file_exists(scene.dir.file("GOOD.json")));
    EXPECT_FALSE(file_exists(scene.dir.file("EMPTY.json")));
    EXPECT_FALSE(file_exists(scene.dir.file("missing.json")));
}

TEST(UnpackInputs, TwoInputsOfOneNameAreRefusedByName) {
    DeviceDir scene;
    for (const char* folder : {"a", "b", "c"}) std::filesystem::create_directory(scene.dir.file(folder));
    write_file(scene.dir.file("a/PIC.ZRV"), zrv_header(0, 0, 0, 1, 8) + mixed_body(*std::make_unique<std::mt19937>(1), 1, 8));
    write_file(scene.dir.file("b/PIC.ZRV"), zrv_header(0, 0, 0, 2, 8) + zrv_literals(std::string(64, 'b')));
    write_file(scene.dir.file("c/pic.zrv"), zrv_header(0, 0, 0, 3, 8) + zrv_literals(std::string(96, 'c')));
    const ProcessResult r = scene.run("zrvunpack", {"-o", "out", "a/PIC.ZRV", "b/PIC.ZRV", "c/pic.zrv"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "zrvunpack: b/PIC.ZRV: same name PIC.ZRV as a/PIC.ZRV; refused, as its files would replace those\n");
    IndexedImage first, lower;
    ASSERT_TRUE(is_ok(read_png_16(scene.dir.file("out/PIC.ZRV-000.png"), first)));
    EXPECT_EQ(first.width, 8);  // a/PIC.ZRV's picture, not b's
    ASSERT_TRUE(is_ok(read_png_16(scene.dir.file("out/pic-000.png"), lower)));
    EXPECT_EQ(lower.width, 24);
    EXPECT_EQ(manifest_of(scene, "out/PIC.ZRV.json")["source"], "PIC.ZRV");
}

// The colours of a palette as the PNG shows them: each value's low four bits times 17.
std::vector<std::array<uint8_t, 3>> shown_colors(const uint8_t* rgb) {
    std::vector<std::array<uint8_t, 3>> colors;
    for (int n = 0; n < 16; ++n)
        colors.push_back({uint8_t((rgb[3 * n] & 15) * 17), uint8_t((rgb[3 * n + 1] & 15) * 17),
                          uint8_t((rgb[3 * n + 2] & 15) * 17)});
    return colors;
}

struct PaletteCase {
    const char* name;
    std::vector<std::string> options;
    int picture;  // in the file below: 0 no palette, 1 own palette, 2 tile, 3 own palette after the tile
    int preset;   // the preset expected, or -1 for the picture's own palette
};

const PaletteCase kPalettes[] = {
    {.name = "no palette takes preset 2", .options = {}, .picture = 0, .preset = 2},
    {.name = "no palette takes the chosen preset", .options = {"-P", "4"}, .picture = 0, .preset = 4},
    {.name = "joined preset number", .options = {"-P0"}, .picture = 0, .preset = 0},
    {.name = "preset beyond 6 takes preset 2 as zrvl does", .options = {"-P", "9"}, .picture = 0, .preset = 2},
    {.name = "own palette above fifteen shows its low bits", .options = {"-P", "4"}, .picture = 1, .preset = -1},
    {.name = "tile takes preset 6", .options = {"-P", "4"}, .picture = 2, .preset = 6},
    {.name = "own palette after a tile shows preset 6", .options = {}, .picture = 3, .preset = 6},
};

class UnpackPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(UnpackPalette, PngIsInThePaletteTheLoaderShows) {
    const PaletteCase& c = GetParam();
    DeviceDir scene;
    std::string own(48, '\0');
    for (int i = 0; i < 48; ++i) own[i] = static_cast<char>(i * 37 + 5);
    std::mt19937 rng(2);
    // A file that starts with a header picture holds no tiles, so the tile comes in a file of its own.
    write_file(scene.dir.file("PAL.ZRV"), tiny_zrv(0, 0, "abcd") + tiny_zrv(1, 0, "efgh", own));
    write_file(scene.dir.file("TILE.P"), raw_tile(rng) + tiny_zrv(2, 0, "ijkl", own));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"PAL.ZRV", "TILE.P"});
    ASSERT_EQ(scene.run("zrvunpack", args).exit_code, 0);
    const char* png[] = {"PAL-000.png", "PAL-001.png", "TILE-000.png", "TILE-001.png"};
    IndexedImage image;
    ASSERT_TRUE(is_ok(read_png_16(scene.dir.file(png[c.picture]), image)));
    const uint8_t* rgb = c.preset < 0 ? reinterpret_cast<const uint8_t*>(own.data()) : preset_palettes[c.preset].rgb;
    EXPECT_EQ(image.colors, shown_colors(rgb));
    // The raw bytes of an own palette are kept in the manifest, values above 15 as they are.
    if (c.preset < 0) {
        const nlohmann::json entry = manifest_of(scene, "PAL.json")["pictures"][1];
        ASSERT_EQ(entry["palette"].size(), 16u);
        EXPECT_EQ(entry["palette"][1], "7499be");  // bytes 3, 4, 5: 116, 153, 190
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, UnpackPalette, testing::ValuesIn(kPalettes),
                         RowName());

TEST(UnpackNames, MoreThanAThousandPicturesTakeMoreDigits) {
    DeviceDir scene;
    std::string file;
    for (int i = 0; i < 1001; ++i) file += tiny_zrv(i % 80, i % 400, "abcd");
    write_file(scene.dir.file("MANY.P"), file);
    ASSERT_EQ(scene.run("zrvunpack", {"-q", "-o", "many", "MANY.P"}).exit_code, 0);
    EXPECT_TRUE(file_exists(scene.dir.file("many/MANY-0000.png")));
    EXPECT_TRUE(file_exists(scene.dir.file("many/MANY-1000.png")));
    EXPECT_FALSE(file_exists(scene.dir.file("many/MANY-000.png")));
    EXPECT_EQ(manifest_of(scene, "many/MANY.json")["pictures"][1000]["png"], "MANY-1000.png");
}

}  // namespace
