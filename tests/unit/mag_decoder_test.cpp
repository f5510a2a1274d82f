// The MAG reader: every picture the project's writer makes reads back to its pixels,
// palette and place (both flag searches); hand-made files with each copy flag, flag runs
// down the lines and odd places; hostile files refused with a reason, never read past.
#include "mag/mag_decoder.h"
#include "mag_encoder/mag_encode.h"
#include "mag_image/mag_image.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Generated {
    const char* name;
    int width, height, x1, y1;
    int kind;  // 0 noise, 1 stripes, 2 a tile repeated, 3 one colour
};

IndexedImage generated_image(const Generated& g) {
    IndexedImage image;
    image.width = g.width;
    image.height = g.height;
    std::mt19937 random(static_cast<unsigned>(g.width * 7919 + g.height));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const int v = g.kind == 0   ? static_cast<int>(random() % 16)
                          : g.kind == 1 ? (y / 3 + x / 5) % 16
                          : g.kind == 2 ? ((x % 12) * 3 + (y % 5) * 7) % 16
                                        : 9;
            image.pixels.push_back(static_cast<uint8_t>(v));
        }
    for (int n = 0; n < 16; ++n)
        image.colors.push_back({static_cast<uint8_t>(n * 17), static_cast<uint8_t>(255 - n * 13), static_cast<uint8_t>(n * 5 + 1)});
    return image;
}

constexpr Generated kGenerated[] = {
    {.name = "full screen noise", .width = 640, .height = 400, .x1 = 0, .y1 = 0, .kind = 0},
    {.name = "full screen stripes", .width = 640, .height = 400, .x1 = 0, .y1 = 0, .kind = 1},
    {.name = "repeated tile, odd place", .width = 120, .height = 77, .x1 = 328, .y1 = 13, .kind = 2},
    {.name = "one colour", .width = 64, .height = 40, .x1 = 8, .y1 = 1, .kind = 3},
    {.name = "narrowest", .width = 8, .height = 1, .x1 = 632, .y1 = 399, .kind = 0},
    {.name = "odd width in bytes", .width = 24, .height = 33, .x1 = 40, .y1 = 7, .kind = 2},
    {.name = "far place", .width = 16, .height = 20, .x1 = 65000, .y1 = 65000, .kind = 1},
};

class MagReadBack : public testing::TestWithParam<Generated> {};

TEST_P(MagReadBack, GivesThePixelsPaletteAndPlaceWrittenWithEitherSearch) {
    const Generated& g = GetParam();
    const IndexedImage written = generated_image(g);
    for (MagFlagSearch search : {MagFlagSearch::smallest, MagFlagSearch::first_match}) {
        const std::vector<uint8_t> file = mag_encode(written, g.x1, g.y1, search);
        ASSERT_FALSE(file.empty());
        IndexedImage read;
        const Status status = mag_image(file.data(), file.size(), read);
        ASSERT_TRUE(status.ok()) << status.error;
        EXPECT_EQ(read.width, g.width);
        EXPECT_EQ(read.height, g.height);
        EXPECT_EQ(read.pixels, written.pixels);
        EXPECT_EQ(read.colors, written.colors);
        EXPECT_TRUE(read.has_offset);
        EXPECT_EQ(read.offset_x, g.x1);
        EXPECT_EQ(read.offset_y, g.y1);
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, MagReadBack, testing::ValuesIn(kGenerated), RowName());

// A MAG file put together from its parts, as a hand-made fixture.
struct MagParts {
    uint16_t x1 = 0, y1 = 0, x2 = 7, y2 = 0;
    uint8_t mode = 0;
    std::string comment = "hand made";
    std::vector<uint8_t> flag_a = {}, flag_b = {}, pixels = {};
};

void put(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> mag_file(const MagParts& m) {
    const std::string lead = std::string("MAKI02  PC98") + "user name         " + m.comment + "\x1a";
    std::vector<uint8_t> out(lead.begin(), lead.end());
    const size_t header = out.size();
    out.resize(header + 32 + 48, 0);
    out[header + 3] = m.mode;
    put(out, header + 4, m.x1, 2);
    put(out, header + 6, m.y1, 2);
    put(out, header + 8, m.x2, 2);
    put(out, header + 10, m.y2, 2);
    const uint32_t a = 80, b = a + static_cast<uint32_t>(m.flag_a.size()), p = b + static_cast<uint32_t>(m.flag_b.size());
    put(out, header + 12, a, 4);
    put(out, header + 16, b, 4);
    put(out, header + 20, static_cast<uint32_t>(m.flag_b.size()), 4);
    put(out, header + 24, p, 4);
    put(out, header + 28, static_cast<uint32_t>(m.pixels.size()), 4);
    for (int n = 0; n < 16; ++n) out[header + 32 + 3 * static_cast<size_t>(n)] = static_cast<uint8_t>(n);  // green
    for (const auto* part : {&m.flag_a, &m.flag_b, &m.pixels}) out.insert(out.end(), part->begin(), part->end());
    return out;
}

// Decodes the file whole, the pixels kept in a buffer with guard bytes around them.
std::string decode(const std::vector<uint8_t>& file, MagPicture& picture, std::vector<uint8_t>& pixels) {
    if (const char* why = mag_read_header(file.data(), static_cast<int32_t>(file.size()), picture)) return why;
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    std::vector<uint8_t> guarded(count + 64, 0xEE);
    const char* why = mag_decode_pixels(file.data(), static_cast<int32_t>(file.size()), picture, guarded.data() + 32);
    for (size_t i = 0; i < 32; ++i) {
        if (guarded[i] != 0xEE || guarded[count + 32 + i] != 0xEE) return "wrote outside the pixels";
    }
    pixels.assign(guarded.begin() + 32, guarded.begin() + 32 + static_cast<std::ptrdiff_t>(count));
    return why ? why : "";
}

// Where each flag copies its unit from, in units and lines, as the format's notes list it.
constexpr int kFrom[16][2] = {{0, 0},  {-1, 0},  {-2, 0},  {-4, 0},  {0, -1}, {-1, -1}, {0, -2},  {-1, -2},
                              {-2, -2}, {0, -4}, {-1, -4}, {-2, -4}, {0, -8}, {-1, -8}, {-2, -8}, {0, -16}};

TEST(MagReader, EachCopyFlagTakesItsUnitFromItsOwnPlace) {
    // 8 units (32 pixels) a line, 17 lines: 16 of pixel data, then a line of copies.
    MagParts m{.x1 = 16, .y1 = 3, .x2 = 47, .y2 = 19};
    std::vector<uint8_t> expected;
    for (int y = 0; y < 16; ++y)
        for (int u = 0; u < 8; ++u) {
            const uint8_t a = static_cast<uint8_t>(y * 16 + u), b = static_cast<uint8_t>(0xF0 - y * 16 + u);
            m.pixels.insert(m.pixels.end(), {a, b});
            expected.insert(expected.end(), {static_cast<uint8_t>(a >> 4), static_cast<uint8_t>(a & 15),
                                             static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 15)});
        }
    // Each of the flags 1..15 once (and a unit of data) over the last line of two files.
    const int last_line[2][8] = {{4, 5, 6, 7, 3, 2, 1, 15}, {9, 10, 12, 13, 0, 8, 11, 14}};
    for (int row = 0; row < 2; ++row) {
        MagParts part = m;
        std::vector<uint8_t> flag_a((16 * 4 + 4 + 7) / 8, 0);
        for (int i = 0; i < 4; ++i) {
            const size_t bit = 16 * 4 + static_cast<size_t>(i);
            flag_a[bit / 8] = static_cast<uint8_t>(flag_a[bit / 8] | 0x80 >> (bit % 8));
            part.flag_b.push_back(static_cast<uint8_t>(last_line[row][2 * i] << 4 | last_line[row][2 * i + 1]));
        }
        part.flag_a = flag_a;
        std::vector<uint8_t> want = expected;
        for (int u = 0; u < 8; ++u) {
            const int f = last_line[row][u];
            if (f == 0) {
                part.pixels.insert(part.pixels.end(), {0x12, 0x34});
                want.insert(want.end(), {1, 2, 3, 4});
                continue;
            }
            const size_t from = static_cast<size_t>((16 + kFrom[f][1]) * 32 + (u + kFrom[f][0]) * 4);
            const std::vector<uint8_t> unit(want.begin() + static_cast<std::ptrdiff_t>(from),
                                            want.begin() + static_cast<std::ptrdiff_t>(from + 4));
            want.insert(want.end(), unit.begin(), unit.end());
        }
        MagPicture picture;
        std::vector<uint8_t> pixels;
        ASSERT_EQ(decode(mag_file(part), picture, pixels), "") << "row " << row;
        EXPECT_EQ(picture.x, 16);
        EXPECT_EQ(picture.y, 3);
        EXPECT_EQ(picture.width, 32);
        EXPECT_EQ(picture.height, 17);
        EXPECT_EQ(pixels, want) << "row " << row;
    }
}

TEST(MagReader, AFlagByteRunsDownTheLinesUntilFlagBChangesIt) {
    // One flag byte a line, 8 pixels: line 0 data, then flag 4 4 (the line above) kept down
    // five lines by a single change, then XORed back to 0 0 for a last line of data.
    MagParts m{.x1 = 0, .y1 = 0, .x2 = 7, .y2 = 6, .flag_a = {0x42}, .flag_b = {0x44, 0x44},
               .pixels = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    MagPicture picture;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(decode(mag_file(m), picture, pixels), "");
    std::vector<uint8_t> want;
    for (int y = 0; y < 6; ++y) want.insert(want.end(), {0, 1, 2, 3, 4, 5, 6, 7});
    want.insert(want.end(), {8, 9, 10, 11, 12, 13, 14, 15});
    EXPECT_EQ(pixels, want);
}

TEST(MagReader, TakesTheLeftEdgeDownAndTheRightEdgeUpToWholeBytes) {
    MagParts m{.x1 = 13, .y1 = 0, .x2 = 17, .y2 = 0, .flag_a = {0}, .pixels = {1, 2, 3, 4, 5, 6, 7, 8}};
    MagPicture picture;
    std::vector<uint8_t> pixels;
    ASSERT_EQ(decode(mag_file(m), picture, pixels), "");
    EXPECT_EQ(picture.x, 8);
    EXPECT_EQ(picture.width, 16);
}

struct Hostile {
    const char* name;
    MagParts parts;
    const char* reason;
};

const Hostile kHostile[] = {
    {.name = "copy from left of the picture",
     .parts = {.flag_a = {0x80}, .flag_b = {0x10}, .pixels = {0, 0}},
     .reason = "a unit is copied from outside the picture"},
    {.name = "copy from above the picture",
     .parts = {.flag_a = {0x80}, .flag_b = {0xF0}, .pixels = {0, 0}},
     .reason = "a unit is copied from outside the picture"},
    {.name = "flag B ends early", .parts = {.flag_a = {0xC0}, .flag_b = {}}, .reason = "flag B ends early"},
    {.name = "pixel data end early", .parts = {.flag_a = {0}, .pixels = {1, 2, 3}}, .reason = "the pixel data end early"},
    {.name = "256 colours", .parts = {.mode = 0x80, .flag_a = {0}, .pixels = {1, 2, 3, 4}},
     .reason = "256 colours: only 16-colour pictures are read"},
    {.name = "right edge before left", .parts = {.x1 = 64, .x2 = 8, .flag_a = {0}},
     .reason = "its right or bottom edge lies before its left or top one"},
    {.name = "bottom edge before top", .parts = {.y1 = 5, .y2 = 4, .flag_a = {0}},
     .reason = "its right or bottom edge lies before its left or top one"},
    {.name = "flag A outside the file", .parts = {.y2 = 100, .flag_a = {0}}, .reason = "flag A lies outside the file"},
    {.name = "too many pixels", .parts = {.x2 = 65535, .y2 = 65535, .flag_a = {0}}, .reason = "larger than 8192 x 8192 pixels"},
};

class MagHostile : public testing::TestWithParam<Hostile> {};

TEST_P(MagHostile, IsRefusedWithItsReason) {
    MagPicture picture;
    std::vector<uint8_t> pixels;
    EXPECT_EQ(decode(mag_file(GetParam().parts), picture, pixels), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Files, MagHostile, testing::ValuesIn(kHostile), RowName());

TEST(MagReader, SectionsNamedOutsideTheFileAreRefused) {
    IndexedImage image;
    image.width = 16, image.height = 4, image.pixels.assign(64, 3), image.colors.assign(16, {1, 2, 3});
    const std::vector<uint8_t> good = mag_encode(image, 0, 0);
    MagPicture picture;
    ASSERT_EQ(mag_read_header(good.data(), static_cast<int32_t>(good.size()), picture), nullptr);
    const size_t at = static_cast<size_t>(picture.header_at);
    const struct {
        size_t field;
        const char* reason;
    } fields[] = {{12, "flag A lies outside the file"}, {16, "flag B lies outside the file"},
                  {20, "flag B lies outside the file"}, {24, "the pixel data lie outside the file"},
                  {28, "the pixel data lie outside the file"}};
    for (const auto& f : fields)
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(good.size())}) {
            std::vector<uint8_t> bad = good;
            put(bad, at + f.field, value, 4);
            const char* why = mag_read_header(bad.data(), static_cast<int32_t>(bad.size()), picture);
            EXPECT_STREQ(why, f.reason) << "field " << f.field << " = " << value;
        }
}

TEST(MagReader, EveryShortenedFileIsRefusedWithoutAReadPastIt) {
    IndexedImage image;
    image.width = 24, image.height = 9;
    for (int i = 0; i < 24 * 9; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 7 % 16));
    image.colors.assign(16, {1, 2, 3});
    const std::vector<uint8_t> good = mag_encode(image, 8, 8);
    for (size_t length = 0; length < good.size(); ++length) {
        // a copy of just the first `length` bytes, so that the sanitizers see any read past it
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        IndexedImage read;
        EXPECT_FALSE(mag_image(cut.data(), cut.size(), read).ok()) << "length " << length;
    }
}

}  // namespace
