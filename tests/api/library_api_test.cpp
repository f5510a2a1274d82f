// libzrvl's C API against the core it is built over: the steps of a run, the pictures'
// records and pixels, renders, the encoder's round trip, identification, options and
// errors. This executable links libzrvl.a, whose objects include the core's, so that the
// core's own results are at hand to compare with.
#include "zrvl/zrvl.h"
#include "zrvl/zrvl.hpp"

#include "base/version.h"
#include "core/core.h"
#include "load/graphics_screen.h"
#include "render/pixel_shape.h"
#include "render/screen_picture.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> sample(const std::string& name) {
    std::ifstream in(std::string(ZRVL_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A context with a file of the samples open; the test fails when it cannot be.
zrvl::context opened(const std::string& file, zrvl_file_kind kind) {
    zrvl::context ctx;
    EXPECT_TRUE(ctx);
    EXPECT_EQ(ctx.open(sample(file), kind), ZRVL_OK) << file;
    return ctx;
}

// The steps of the whole run, as letters: p a picture, k a key wait, e the file's end.
std::string steps_of(zrvl::context& ctx) {
    std::string steps;
    zrvl_step step;
    while (ctx.next_step(step) == ZRVL_OK) steps += step == ZRVL_STEP_PICTURE ? 'p' : step == ZRVL_STEP_KEY_WAIT ? 'k' : 'e';
    return steps;
}

struct StepsCase {
    const char* name;
    const char* file;
    zrvl_file_kind kind;
    const char* steps;
};

class Steps : public testing::TestWithParam<StepsCase> {};

TEST_P(Steps, AreTheWaitsOfTheLoaderUnderK) {
    const StepsCase& c = GetParam();
    zrvl::context ctx = opened(c.file, c.kind);
    EXPECT_EQ(steps_of(ctx), c.steps);
    zrvl_step step;
    EXPECT_EQ(ctx.next_step(step), ZRVL_END) << "the run stays over";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Steps,
    testing::Values(StepsCase{.name = "p file waits after each picture and at its end", .file = "MIXED.P",
                              .kind = ZRVL_FILE_P, .steps = "pkpkpke"},
                    StepsCase{.name = "p file of tiles", .file = "TILES.P", .kind = ZRVL_FILE_P, .steps = "pkpkpkpkpke"},
                    StepsCase{.name = "zrv file waits only at its end", .file = "CARD.ZRV", .kind = ZRVL_FILE_ZRV,
                              .steps = "pe"},
                    StepsCase{.name = "the kind given decides, not the content", .file = "MIXED.P",
                              .kind = ZRVL_FILE_ZRV, .steps = "pppe"}),
    RowName());

struct RenderCase {
    const char* name;
    const char* file;
    int32_t tone;
    int32_t preset;
    int32_t palette;  // 1 on, 0 off
    zrvl_shape shape;
    int32_t scale;
};

class Render : public testing::TestWithParam<RenderCase> {};

// The API's render of a whole file is the core's picture of the screen `zrvl -C` leaves.
TEST_P(Render, IsTheCoresPictureOfTheScreenTheLoaderLeaves) {
    const RenderCase& c = GetParam();
    const std::vector<uint8_t> bytes = sample(c.file);
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    Settings settings;
    settings.clear_screen = 1, settings.tone = static_cast<int16_t>(c.tone);
    settings.preset_number = static_cast<int16_t>(c.preset), settings.palette_off = c.palette ? 0 : -1;
    ASSERT_GT(decode_picture_file(bytes.data(), bytes.size(), settings, *screen), 0);
    const PixelShape shape = c.shape == ZRVL_SHAPE_4_3 ? PS_4_3 : PS_SQUARE;
    const IndexedImage expected = shaped_picture(screen_picture(*screen, PictureLayers{}), shape, c.scale);

    zrvl::context ctx;
    ASSERT_EQ(ctx.set_option("clear", 1), ZRVL_OK);
    ASSERT_EQ(ctx.set_option("tone", c.tone), ZRVL_OK);
    ASSERT_EQ(ctx.set_option("preset", c.preset), ZRVL_OK);
    ASSERT_EQ(ctx.set_option("palette", c.palette), ZRVL_OK);
    ASSERT_EQ(ctx.open(bytes, zrvl_kind_of_name(c.file)), ZRVL_OK);
    while (ctx.next_picture() == ZRVL_OK) {}
    const zrvl::render_size size = zrvl::size_of_render(ZRVL_FORMAT_INDEXED8, c.shape, c.scale);
    ASSERT_EQ(size.width, expected.width);
    ASSERT_EQ(size.height, expected.height);
    std::vector<uint8_t> indexed(size.bytes), rgba(size.bytes * 4);
    ASSERT_EQ(ctx.render(ZRVL_FORMAT_INDEXED8, c.shape, c.scale, 0, indexed), ZRVL_OK);
    EXPECT_EQ(indexed, expected.pixels);
    ASSERT_EQ(ctx.render(ZRVL_FORMAT_RGBA8, c.shape, c.scale, 0, rgba), ZRVL_OK);
    const auto colours = ctx.render_colours();
    for (size_t i = 0; i < indexed.size(); i += 997) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(rgba[4 * i + k], expected.colors[indexed[i]][k]) << i;
        ASSERT_EQ(rgba[4 * i + 3], 255);
        ASSERT_EQ(colours[3 * indexed[i]], expected.colors[indexed[i]][0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Render,
    testing::Values(RenderCase{.name = "mixed square", .file = "MIXED.P", .tone = 100, .preset = 2, .palette = 1,
                               .shape = ZRVL_SHAPE_SQUARE, .scale = 1},
                    RenderCase{.name = "tiles preset 4 tone 60 at 4 3 scale 2", .file = "TILES.P", .tone = 60,
                               .preset = 4, .palette = 1, .shape = ZRVL_SHAPE_4_3, .scale = 2},
                    RenderCase{.name = "landscape with the palette off", .file = "LANDSCAP.ZRV", .tone = 100,
                               .preset = 2, .palette = 0, .shape = ZRVL_SHAPE_SQUARE, .scale = 3}),
    RowName());

// Each picture as the core's walk finds and draws it: kind, rectangle, palettes, pixels.
TEST(Pictures, TellWhatTheCoresWalkFindsAndDraws) {
    const std::vector<uint8_t> bytes = sample("MIXED.P");
    auto screen = std::make_unique<ScreenDevice>();
    screen_power_on(*screen);
    graphics_start(*screen);
    Settings settings;
    settings.tone = 50;
    PictureFile file;
    ASSERT_TRUE(picture_file_open(file, bytes.data(), bytes.size()));

    zrvl::context ctx;
    ASSERT_EQ(ctx.set_option("tone", 50), ZRVL_OK);
    ASSERT_EQ(ctx.open(bytes, ZRVL_FILE_P), ZRVL_OK);
    int pictures = 0;
    std::set<int> kinds;
    while (picture_file_show_next(file, settings, *screen)) {
        ++pictures;
        ASSERT_EQ(ctx.next_picture(), ZRVL_OK);
        const Picture& p = file.picture;
        kinds.insert(p.image_type);
        EXPECT_EQ(static_cast<int>(ctx.picture_kind()), p.image_type);
        const zrvl_rect rect = ctx.picture_rect();
        EXPECT_EQ(rect.x, p.x0 * 8);
        EXPECT_EQ(rect.y, p.y0);
        EXPECT_EQ(rect.width, p.width * 8);
        EXPECT_EQ(rect.height, p.height);
        EXPECT_TRUE(ctx.picture_whole());
        EXPECT_EQ(0, std::memcmp(ctx.picture_palette(ZRVL_PALETTE_PICTURE).data(), p.palette.rgb, 48));
        EXPECT_EQ(0, std::memcmp(ctx.picture_palette(ZRVL_PALETTE_SHOWN).data(), screen->palette, 48));
        EXPECT_NE(ctx.picture_palette(ZRVL_PALETTE_SHOWN), ctx.picture_palette(ZRVL_PALETTE_PICTURE)) << "toned";
        EXPECT_EQ(ctx.picture_pixels(), placement_image(*screen, p.x0, p.y0, p.width, p.height, p.palette).pixels);
    }
    picture_file_close(file);
    EXPECT_EQ(pictures, 3);
    EXPECT_GT(kinds.size(), 1u) << "the sample mixes kinds";
    EXPECT_EQ(ctx.next_picture(), ZRVL_END);
}

TEST(Pictures, OfACutFileAreSaidNotWhole) {
    const std::vector<uint8_t> bytes = sample("CARD.ZRV");
    zrvl::context ctx;
    ASSERT_EQ(ctx.open(std::span(bytes).first(100), ZRVL_FILE_ZRV), ZRVL_OK);
    ASSERT_EQ(ctx.next_picture(), ZRVL_OK);
    EXPECT_FALSE(ctx.picture_whole());
    EXPECT_EQ(ctx.next_picture(), ZRVL_END);
}

TEST(Pictures, FromBorrowedBytesAreThoseOfACopy) {
    std::vector<uint8_t> bytes = sample("MIXED.P");
    const size_t size = bytes.size();
    zrvl::context copied = opened("MIXED.P", ZRVL_FILE_P);
    bytes.resize(size + ZRVL_PADDING, 0);
    zrvl::context borrowed;
    ASSERT_EQ(borrowed.open_borrowed(std::span(bytes).first(size), ZRVL_FILE_P), ZRVL_OK);
    while (copied.next_picture() == ZRVL_OK) {
        ASSERT_EQ(borrowed.next_picture(), ZRVL_OK);
        EXPECT_EQ(borrowed.picture_pixels(), copied.picture_pixels());
    }
    EXPECT_EQ(borrowed.next_picture(), ZRVL_END);
    bytes[size + ZRVL_PADDING - 1] = 1;
    EXPECT_EQ(borrowed.open_borrowed(std::span(bytes).first(size), ZRVL_FILE_P), ZRVL_EPADDING);
}

// Every picture of a sample, walked, encoded again and walked again: the same pictures on
// the same screen.
class Encoder : public testing::TestWithParam<const char*> {};

TEST_P(Encoder, PacksPicturesThatTheWalkReadsBackExactly) {
    const std::string file = GetParam();
    zrvl::context original = opened(file, ZRVL_FILE_P);
    zrvl::encoder enc;
    std::vector<std::vector<uint8_t>> pixels;
    while (original.next_picture() == ZRVL_OK) {
        const zrvl_kind kind = original.picture_kind();
        zrvl_rect rect = original.picture_rect();
        if (kind == ZRVL_KIND_RAW_TILE) rect.x = rect.y = -1;
        const zrvl::palette own = original.picture_palette(ZRVL_PALETTE_PICTURE);
        pixels.push_back(original.picture_pixels());
        ASSERT_EQ(enc.add(kind, rect, pixels.back(), kind == ZRVL_KIND_ZRV_PALETTE ? &own : nullptr), ZRVL_OK)
            << enc.message();
    }
    const std::vector<uint8_t> packed(enc.bytes().begin(), enc.bytes().end());
    zrvl::context again;
    ASSERT_EQ(again.open(packed, ZRVL_FILE_P), ZRVL_OK);
    for (const std::vector<uint8_t>& expected : pixels) {
        ASSERT_EQ(again.next_picture(), ZRVL_OK);
        EXPECT_EQ(again.picture_pixels(), expected);
    }
    EXPECT_EQ(again.next_picture(), ZRVL_END);
    std::vector<uint8_t> a(640 * 400), b(640 * 400);
    ASSERT_EQ(original.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, 0, a), ZRVL_OK);
    ASSERT_EQ(again.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, 0, b), ZRVL_OK);
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Samples, Encoder, testing::Values("MIXED.P", "TILES.P", "CARD.ZRV", "LANDSCAP.ZRV"),
                         [](const testing::TestParamInfo<const char*>& row) { return test_name_of(row.param); });

TEST(EncoderRefusals, LeaveTheFileAsItWasAndSayWhy) {
    zrvl::encoder enc;
    const std::vector<uint8_t> block(112 * 128, 3);
    ASSERT_EQ(enc.add(ZRVL_KIND_BETA, {.x = 8, .y = 0, .width = 112, .height = 128}, block), ZRVL_OK);
    const size_t size = enc.bytes().size();
    EXPECT_EQ(enc.add(ZRVL_KIND_RAW_TILE, {.x = -1, .y = -1, .width = 112, .height = 128}, block), ZRVL_EPLACEMENT);
    EXPECT_NE(enc.message().find("raw tile"), std::string_view::npos) << enc.message();
    EXPECT_EQ(enc.add(ZRVL_KIND_BETA, {.x = 4, .y = 0, .width = 112, .height = 128}, block), ZRVL_EPLACEMENT);
    EXPECT_EQ(enc.add(ZRVL_KIND_BETA, {.x = 600, .y = 0, .width = 112, .height = 128}, block), ZRVL_EPLACEMENT);
    EXPECT_EQ(enc.add(ZRVL_KIND_ZRV_PALETTE, {.x = 0, .y = 0, .width = 112, .height = 128}, block), ZRVL_EINVAL)
        << "a picture with its own palette needs one";
    const std::vector<uint8_t> out_of_range(112 * 128, 16);
    EXPECT_EQ(enc.add(ZRVL_KIND_ZRV, {.x = 0, .y = 0, .width = 112, .height = 128}, out_of_range), ZRVL_EINVAL);
    EXPECT_EQ(enc.bytes().size(), size);
    EXPECT_EQ(enc.add(ZRVL_KIND_ZRV, {.x = 0, .y = 128, .width = 112, .height = 128}, block), ZRVL_OK);
    EXPECT_EQ(enc.message(), "");
}

struct IdentifyCase {
    const char* name;
    std::vector<uint8_t> bytes;
    zrvl_file_kind kind;
    int32_t confidence;
};

class Identify : public testing::TestWithParam<IdentifyCase> {};

TEST_P(Identify, TellsAFileByItsContent) {
    const IdentifyCase& c = GetParam();
    const zrvl::identity found = zrvl::identify(c.bytes);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.confidence, c.confidence);
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Contents, Identify,
    testing::Values(
        IdentifyCase{.name = "one zrv picture", .bytes = sample("CARD.ZRV"), .kind = ZRVL_FILE_ZRV, .confidence = 100},
        IdentifyCase{.name = "header pictures", .bytes = sample("MIXED.P"), .kind = ZRVL_FILE_P, .confidence = 100},
        IdentifyCase{.name = "headerless tiles", .bytes = sample("TILES.P"), .kind = ZRVL_FILE_P, .confidence = 20},
        IdentifyCase{.name = "a picture cut short", .bytes = cut(sample("CARD.ZRV"), 100),
                     .kind = ZRVL_FILE_UNKNOWN, .confidence = 0},
        IdentifyCase{.name = "text", .bytes = {'h', 'e', 'l', 'l', 'o', '\n'}, .kind = ZRVL_FILE_UNKNOWN,
                     .confidence = 0},
        IdentifyCase{.name = "nothing", .bytes = {}, .kind = ZRVL_FILE_UNKNOWN, .confidence = 0}),
    RowName());

struct OptionCase {
    const char* name;
    const char* option;
    int32_t value;
    zrvl_error result;
};

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, AreSetByNameWithinTheirRange) {
    const OptionCase& c = GetParam();
    zrvl::context ctx;
    int32_t before = 0, after = 0;
    const bool known = ctx.get_option(c.option, before) == ZRVL_OK;
    EXPECT_EQ(ctx.set_option(c.option, c.value), c.result);
    if (!known) return;
    ASSERT_EQ(ctx.get_option(c.option, after), ZRVL_OK);
    EXPECT_EQ(after, c.result == ZRVL_OK ? c.value : before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Options,
    testing::Values(OptionCase{.name = "tone 0", .option = "tone", .value = 0, .result = ZRVL_OK},
                    OptionCase{.name = "tone above 100", .option = "tone", .value = 101, .result = ZRVL_EVALUE},
                    OptionCase{.name = "tone below 0", .option = "tone", .value = -1, .result = ZRVL_EVALUE},
                    OptionCase{.name = "preset 6", .option = "preset", .value = 6, .result = ZRVL_OK},
                    OptionCase{.name = "preset 7", .option = "preset", .value = 7, .result = ZRVL_EVALUE},
                    OptionCase{.name = "palette off", .option = "palette", .value = 0, .result = ZRVL_OK},
                    OptionCase{.name = "palette 2", .option = "palette", .value = 2, .result = ZRVL_EVALUE},
                    OptionCase{.name = "clear", .option = "clear", .value = 1, .result = ZRVL_OK},
                    OptionCase{.name = "unknown name", .option = "volume", .value = 1, .result = ZRVL_EOPTION}),
    RowName());

TEST(Defaults, AreThoseOfTheLoaderWithoutOptions) {
    zrvl::context ctx;
    int32_t value = -1;
    for (const auto& [name, expected] : {std::pair{"tone", 100}, {"preset", 2}, {"palette", 1}, {"clear", 0}}) {
        ASSERT_EQ(ctx.get_option(name, value), ZRVL_OK) << name;
        EXPECT_EQ(value, expected) << name;
    }
}

TEST(Errors, AreCodesWithWordsOfTheirOwn) {
    zrvl::context ctx;
    zrvl_step step;
    zrvl_kind kind;
    EXPECT_EQ(ctx.next_step(step), ZRVL_ENOFILE);
    EXPECT_EQ(zrvl_picture_kind(ctx.get(), &kind), ZRVL_ENOFILE);
    EXPECT_EQ(ctx.open(sample("CARD.ZRV"), ZRVL_FILE_ZRV), ZRVL_OK);
    EXPECT_EQ(zrvl_picture_kind(ctx.get(), &kind), ZRVL_ENOPICTURE);
    EXPECT_EQ(zrvl_open(ctx.get(), nullptr, 1, ZRVL_FILE_ZRV), ZRVL_EINVAL);
    EXPECT_EQ(zrvl_open(ctx.get(), reinterpret_cast<const uint8_t*>(""), 0, ZRVL_FILE_UNKNOWN), ZRVL_EINVAL);
    EXPECT_EQ(zrvl_set_option(nullptr, "tone", 50), ZRVL_EINVAL);
    std::vector<uint8_t> small(640 * 400 - 1);
    EXPECT_EQ(ctx.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, 0, small), ZRVL_EBUFSIZE);
    EXPECT_EQ(ctx.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 0, 0, small), ZRVL_EINVAL);
    small.resize(640 * 400);
    EXPECT_EQ(ctx.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, ZRVL_RENDER_TEXT, small), ZRVL_ENOFONT);
    EXPECT_EQ(ctx.set_font_hex("no glyphs here\n"), ZRVL_EFONT);
    std::set<std::string_view> words;
    for (int err = ZRVL_OK; err <= ZRVL_EFONT; ++err) words.insert(zrvl::message(static_cast<zrvl_error>(err)));
    EXPECT_EQ(words.size(), size_t{ZRVL_EFONT + 1});
    EXPECT_STREQ(zrvl_version(), ZRVL_VERSION);
}

// The text layer: at power-on the cursor at the top left and the function-key row over the
// last text row, reversed white cells, in text colours from index 16 on.
TEST(TextLayer, DrawsTheTextScreenInTheGlyphsGiven) {
    zrvl::context ctx;
    ASSERT_EQ(ctx.set_font_hex("0041:0000000018242442427E424242420000\n"), ZRVL_OK);
    std::vector<uint8_t> plain(640 * 400), text(640 * 400);
    ASSERT_EQ(ctx.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, 0, plain), ZRVL_OK);
    ASSERT_EQ(ctx.render(ZRVL_FORMAT_INDEXED8, ZRVL_SHAPE_SQUARE, 1, ZRVL_RENDER_TEXT, text), ZRVL_OK);
    EXPECT_EQ(plain, std::vector<uint8_t>(640 * 400, 0));
    const size_t row = 16 * 640, last_row = 24 * row;
    EXPECT_TRUE(std::equal(text.begin() + row, text.begin() + last_row, plain.begin() + row)) << "rows between stay blank";
    EXPECT_GT(std::count(text.begin(), text.begin() + row, 16 + 7), 0) << "the cursor";
    EXPECT_GT(std::count(text.begin() + last_row, text.end(), 16 + 7), 0) << "white function-key cells";
    const auto colours = ctx.render_colours();
    EXPECT_EQ(colours[3 * 23], 255);
    EXPECT_EQ(colours[3 * 23 + 1], 255);
    EXPECT_EQ(colours[3 * 23 + 2], 255);
}

}  // namespace
