// zrvpack end to end: pictures packed by the tool and shown by the real loader, read back
// through the screen dump; the committed samples; refused inputs.
#include "png/png_io.h"
#include "support/device_dir.h"
#include "support/status_assert.h"
#include "support/screen_dump.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <string>
#include <vector>

namespace {


// A temporary directory holding the device file, the inputs and the output.
struct Scene {
    DeviceDir place;
    const TempDir& dir = place.dir;
    ProcessResult pack(const std::vector<std::string>& args) const { return place.run("zrvpack", args); }
    // Clears the screen, shows the file (a name inside the directory) and dumps the screen.
    std::string show(const std::string& name) const {
        const ProcessResult shown = place.run("zrvl", {"-C", name});
        EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
        const ProcessResult dump = place.run("pc98screen", {"dump", "-"});
        EXPECT_EQ(dump.exit_code, 0) << dump.err;
        EXPECT_EQ(dump.out.size(), kDumpBytes);
        return dump.out;
    }
    void png(const std::string& name, const IndexedImage& image) const {
        ASSERT_TRUE(is_ok(write_indexed_png(dir.file(name), image)));
    }
};

// The first pixel of the image at (x, y) that the dump shows differently, as text.
std::string first_difference(const std::string& dump, const IndexedImage& image, int x, int y) {
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i)
            if (dump_pixel(dump, x + i, y + j) != image.pixels[j * image.width + i])
                return "pixel " + std::to_string(x + i) + "," + std::to_string(y + j);
    return "";
}

// A random picture of 16 colours with runs and dither, each colour a multiple of 17 or not.
IndexedImage random_image(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    IndexedImage image;
    image.width = width, image.height = height;
    for (int n = 0; n < 16; ++n) image.colors.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const int style = static_cast<int>(i / width / 16 % 3);
        if (style == 0) image.pixels[i] = static_cast<uint8_t>(rng() % 16);
        else if (style == 1) image.pixels[i] = static_cast<uint8_t>(((i % width) + (i / width)) & 1 ? 5 : 10);
        else image.pixels[i] = i > 0 && rng() % 9 ? image.pixels[i - 1] : static_cast<uint8_t>(rng() % 16);
    }
    return image;
}

struct ShowCase {
    const char* name;
    const char* kind;
    int width, height, x, y;
};

class PackAndShow : public ::testing::TestWithParam<ShowCase> {};

TEST_P(PackAndShow, LoaderShowsThePictureAndItsPalette) {
    const ShowCase& c = GetParam();
    Scene scene;
    const IndexedImage image = random_image(c.width, c.height, static_cast<uint32_t>(c.width * 1000 + c.y));
    scene.png("in.png", image);
    std::vector<std::string> args = {"--kind", c.kind, "in.png", "-o", "OUT.ZRV"};
    if (std::string(c.kind) != "raw") args.insert(args.begin(), {"--at", std::to_string(c.x) + "," + std::to_string(c.y)});
    const ProcessResult packed = scene.pack(args);
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    const std::string dump = scene.show("OUT.ZRV");
    ASSERT_EQ(dump.size(), kDumpBytes);
    EXPECT_EQ(first_difference(dump, image, c.x, c.y), "");
    if (std::string(c.kind) == "zrv") {
        for (int n = 0; n < 16; ++n)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(static_cast<uint8_t>(dump[4 * kPlaneVisibleBytes + 3 * n + ch]), (image.colors[n][ch] + 8) / 17)
                    << "entry " << n << " channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PackAndShow,
    ::testing::Values(
        ShowCase{.name = "zrv full screen", .kind = "zrv", .width = 640, .height = 400, .x = 0, .y = 0},
        ShowCase{.name = "zrv one byte in the corner", .kind = "zrv", .width = 8, .height = 1, .x = 632, .y = 399},
        ShowCase{.name = "zrv without palette at the corner", .kind = "zrv-nopal", .width = 64, .height = 37,
                 .x = 576, .y = 363},
        ShowCase{.name = "beta full screen", .kind = "beta", .width = 640, .height = 400, .x = 0, .y = 0},
        ShowCase{.name = "beta at the corner", .kind = "beta", .width = 24, .height = 5, .x = 616, .y = 395},
        ShowCase{.name = "raw tile", .kind = "raw", .width = 112, .height = 128, .x = 0, .y = 0}),
    RowName());

// Several kinds in one .P: two tiles side by side, then a picture without palette below them.
TEST(PackAndShowFile, MultiPicturePFile) {
    Scene scene;
    const IndexedImage a = random_image(112, 128, 1), b = random_image(112, 128, 2), c = random_image(200, 40, 3);
    scene.png("a.png", a), scene.png("b.png", b), scene.png("c.png", c);
    const ProcessResult packed =
        scene.pack({"--kind", "raw", "a.png", "b.png", "--kind", "zrv-nopal", "--at", "440,360", "c.png", "-o", "ALL.P"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    const std::string dump = scene.show("ALL.P");
    EXPECT_EQ(first_difference(dump, a, 0, 0), "");
    EXPECT_EQ(first_difference(dump, b, 112, 0), "");
    EXPECT_EQ(first_difference(dump, c, 440, 360), "");
}

// The committed samples are what the drawer and the packer make today, and the loader shows them.
TEST(PackAndShowFile, SamplesShowTheirPictures) {
    struct Placed {
        const char* picture;
        int x, y;
    };
    struct Sample {
        const char* file;
        std::vector<Placed> pictures;
    };
    const std::vector<Sample> samples = {
        {.file = "LANDSCAP.ZRV", .pictures = {{.picture = "landscape", .x = 0, .y = 0}}},
        {.file = "CARD.ZRV", .pictures = {{.picture = "card", .x = 0, .y = 0}}},
        {.file = "TILES.P",
         .pictures = {{.picture = "tile0", .x = 0, .y = 0},
                      {.picture = "tile1", .x = 112, .y = 0},
                      {.picture = "tile2", .x = 224, .y = 0},
                      {.picture = "tile3", .x = 336, .y = 0},
                      {.picture = "tile4", .x = 448, .y = 0}}},
        {.file = "MIXED.P",
         .pictures = {{.picture = "landscape", .x = 0, .y = 0},
                      {.picture = "badge", .x = 256, .y = 168},
                      {.picture = "tile3", .x = 520, .y = 272}}},
    };
    Scene scene;
    for (const Sample& sample : samples) {
        write_file(scene.dir.file(sample.file), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/" + sample.file));
        const std::string dump = scene.show(sample.file);
        std::vector<int> expected(640 * 400, -1);  // later pictures drawn over earlier ones
        for (const Placed& p : sample.pictures) {
            const std::string png = scene.dir.file(std::string(p.picture) + ".png");
            ASSERT_EQ(run_process("zrvpack-draw", {p.picture, png}).exit_code, 0);
            IndexedImage image;
            ASSERT_TRUE(is_ok(read_png_16(png, image)));
            for (int j = 0; j < image.height; ++j)
                for (int i = 0; i < image.width; ++i) expected[(p.y + j) * 640 + p.x + i] = image.pixels[j * image.width + i];
        }
        int wrong = 0;
        for (int k = 0; k < 640 * 400; ++k)
            if (expected[k] >= 0 && dump_pixel(dump, k % 640, k / 640) != expected[k]) ++wrong;
        EXPECT_EQ(wrong, 0) << sample.file;
    }
}

// ---- Refusals: a clear message naming the input, and the output left alone ----

// Writes an 8-bit RGB or grey PNG through libpng's simplified interface.
void write_plain_png(const std::string& path, int width, int height, png_uint_32 format, const std::vector<uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width, image.height = height, image.format = format;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) << image.message;
}

TEST(PackRefusals, RefusedInputsNameTheFileAndWriteNothing) {
    Scene scene;
    std::vector<uint8_t> rgb17(17 * 8 * 3);
    for (size_t i = 0; i < rgb17.size(); ++i) rgb17[i] = static_cast<uint8_t>(i / 3 * 10);
    write_plain_png(scene.dir.file("many.png"), 17, 8, PNG_FORMAT_RGB, rgb17);
    std::vector<uint8_t> grey64(64);
    for (size_t i = 0; i < grey64.size(); ++i) grey64[i] = static_cast<uint8_t>(i * 4);
    write_plain_png(scene.dir.file("grey.png"), 8, 8, PNG_FORMAT_GRAY, grey64);
    std::vector<uint8_t> rgb16(16 * 8 * 3);
    for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = static_cast<uint8_t>(i / 3 % 16 * 16);
    write_plain_png(scene.dir.file("rgb16.png"), 16, 8, PNG_FORMAT_RGB, rgb16);
    scene.png("odd.png", random_image(12, 8, 4));
    scene.png("wide.png", random_image(64, 8, 5));
    scene.png("tile.png", random_image(112, 128, 6));
    write_file(scene.dir.file("text.png"), "not a picture");
    // A tile whose plane 0 begins with the bytes "zrv" would be read as a zrv header.
    IndexedImage tagged = random_image(112, 128, 7);
    for (int x = 0; x < 24; ++x)
        tagged.pixels[x] = static_cast<uint8_t>((tagged.pixels[x] & ~1) | ("zrv"[x / 8] >> (7 - x % 8) & 1));
    scene.png("tagged.png", tagged);

    struct Refusal {
        std::vector<std::string> args;
        std::string names, says;  // the message names this and says that
    };
    const std::vector<Refusal> refusals = {
        {.args = {"many.png"}, .names = "many.png", .says = "128 colours; at most 16 (reduce them without dithering: convert many.png +dither -colors 16"},
        {.args = {"grey.png"}, .names = "grey.png", .says = "64 colours"},
        {.args = {"text.png"}, .names = "text.png", .says = "not a PNG"},
        {.args = {"odd.png"}, .names = "odd.png", .says = "multiple of 8"},
        {.args = {"--at", "600,0", "wide.png"}, .names = "wide.png", .says = "640 x 400"},
        {.args = {"--at", "0,396", "wide.png"}, .names = "wide.png", .says = "640 x 400"},
        {.args = {"--at", "4,0", "wide.png"}, .names = "4,0", .says = "multiple of 8"},
        {.args = {"--kind", "raw", "wide.png"}, .names = "wide.png", .says = "112 x 128"},
        {.args = {"--kind", "raw", "tile.png", "tagged.png"}, .names = "tagged.png", .says = "header tag"},
        {.args = {"rgb16.png", "--kind", "raw", "tile.png"}, .names = "tile.png", .says = "cannot follow"},
        {.args = {"--kind", "raw", "tile.png", "tile.png", "tile.png", "tile.png", "tile.png", "tile.png"},
         .names = "tile.png", .says = "640 x 400"},
    };
    write_file(scene.dir.file("KEEP.ZRV"), "old contents");
    for (const Refusal& r : refusals) {
        std::vector<std::string> args = r.args;
        args.insert(args.end(), {"-o", "KEEP.ZRV"});
        const ProcessResult result = scene.pack(args);
        EXPECT_NE(result.exit_code, 0) << r.names;
        EXPECT_NE(result.err.find(r.names), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
        EXPECT_EQ(read_file(scene.dir.file("KEEP.ZRV")), "old contents") << r.names;
    }
    // The 16-colour RGB picture is fine and replaces the file.
    ASSERT_EQ(scene.pack({"rgb16.png", "-o", "KEEP.ZRV"}).exit_code, 0);
    EXPECT_NE(read_file(scene.dir.file("KEEP.ZRV")), "old contents");
}

}  // namespace
