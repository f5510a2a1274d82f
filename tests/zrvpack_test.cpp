// zrvpack: shortest ZRV bodies against an exhaustive search, and pictures packed by the
// tool and shown by the real loader, read back through the screen dump.
#include "common/png_io.h"
#include "decode/decoders.h"
#include "load/file_buffer.h"
#include "support/process.h"
#include "zrvpack/zrv_encode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- The encoder against an exhaustive search ----

// Bytes of a count form; 0 when the count cannot be written.
int count_bytes(int count) { return count <= 0 ? 0 : count <= 15 ? 1 : count <= 255 ? 2 : count <= 511 ? 3 : 0; }

// True when command `command` with count `count` at walk position i writes exactly the
// target's next bytes without reading a plane this picture has not written, and stays
// inside the picture. Written straight from the command table, independently of the encoder.
bool command_fits(const std::vector<uint8_t>& t, int h, int i, int command, int count, int& written) {
    const int n = static_cast<int>(t.size());
    static const uint8_t pairs[5][2] = {{0x55, 0x00}, {0xAA, 0x00}, {0x55, 0xFF}, {0xAA, 0xFF}, {0xAA, 0x55}};
    if (command == 0xF) written = h - i % h;
    else if (command >= 3 && command <= 7) written = 2 * count;
    else written = count;
    if (written <= 0 || i + written > n) return false;
    for (int j = i; j < i + written; ++j) {
        const int plane = j / h % 4;
        uint8_t want = 0;
        switch (command) {
        case 0x0: want = t[i]; break;
        case 0x1: want = t[j]; break;
        case 0xF: want = 0xFF; break;
        case 0x3: case 0x4: case 0x5: case 0x6: case 0x7: want = pairs[command - 3][(j - i) & 1]; break;
        default: {
            const int source = command == 0x8 || command == 0xB ? 0 : command == 0x9 || command == 0xC ? 1 : plane - 1;
            if (source < 0 || source >= plane) return false;  // not written yet in this column
            want = t[j - (plane - source) * h];
            if (command >= 0xB) want = static_cast<uint8_t>(~want);
        }
        }
        if (t[j] != want) return false;
    }
    return true;
}

// The fewest bytes of any command stream for the walk: every command, every count.
int shortest_by_search(const std::vector<uint8_t>& t, int h) {
    const int n = static_cast<int>(t.size());
    std::vector<int> best(n + 1, INT_MAX);
    best[n] = 0;
    for (int i = n - 1; i >= 0; --i) {
        for (int command = 0; command < 16; ++command) {
            if (command == 2 || command == 0xE) continue;  // they write nothing
            for (int count = 1; count <= 511; ++count) {
                int written = 0;
                // What fails for one count fails for every longer one (the first bytes agree).
                if (!command_fits(t, h, i, command, count, written)) break;
                const int cost = (command == 0xF ? 1 : count_bytes(count)) + (command == 0 ? 1 : command == 1 ? count : 0);
                if (best[i + written] != INT_MAX) best[i] = std::min(best[i], cost + best[i + written]);
                if (command == 0xF) break;
            }
        }
    }
    return best[0];
}

// The walk the project's decoder makes of the body, on a screen full of a pattern; empty
// when the body leaves bytes over or runs short.
std::vector<uint8_t> decode_walk(const std::vector<uint8_t>& body, int width, int height) {
    auto s = std::make_unique<ScreenDevice>();
    screen_power_on(*s);
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < kPlaneStorageBytes; ++o) s->planes[p][o] = static_cast<uint8_t>(o * 13 + p * 7);
    std::vector<uint8_t> buffer(body);
    buffer.resize(body.size() + kSpareBytes);
    LoadState state;
    state.buffer = buffer.data();
    state.cursor = buffer.data();
    state.bytes_left = static_cast<int32_t>(body.size());
    state.x0 = 7, state.y0 = 3, state.width = static_cast<int16_t>(width), state.height = static_cast<int16_t>(height);
    state.x = state.x0, state.y = state.y0, state.plane_offset = static_cast<uint16_t>(state.y0 * 80 + state.x0);
    zrv_decode_body(state, *s);
    if (state.bytes_left != 0 || state.x != state.x0 + width) return {};
    const uint8_t* const planes[4] = {s->planes[0], s->planes[1], s->planes[2], s->planes[3]};
    return zrv_walk_bytes(planes, state.x0, state.y0, width, height);
}

// Random walks over a few byte values, with runs of a given mean length.
std::vector<uint8_t> random_walk(std::mt19937& rng, size_t n, int mean_run, const std::vector<uint8_t>& alphabet) {
    std::vector<uint8_t> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = (i > 0 && rng() % mean_run != 0) ? t[i - 1] : alphabet[rng() % alphabet.size()];
    return t;
}

struct SearchCase {
    const char* name;
    int width, height, trials, mean_run;
    std::vector<uint8_t> alphabet;
};

class EncoderSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(EncoderSearch, LengthEqualsExhaustiveSearchAndDecodesBack) {
    const SearchCase& c = GetParam();
    std::mt19937 rng(12345);
    for (int trial = 0; trial < c.trials; ++trial) {
        std::vector<uint8_t> t = random_walk(rng, static_cast<size_t>(c.width) * 4 * c.height, c.mean_run, c.alphabet);
        if (trial % 3 == 1) {  // make later planes copies or complements of earlier ones
            for (size_t j = 0; j < t.size(); ++j) {
                const size_t plane = j / c.height % 4;
                if (plane > 0 && rng() % 2) t[j] = static_cast<uint8_t>(t[j - c.height] ^ (trial % 2 ? 0xFF : 0));
            }
        }
        const std::vector<uint8_t> body = zrv_encode_body(t, c.height);
        ASSERT_EQ(static_cast<int>(body.size()), shortest_by_search(t, c.height)) << c.name << " trial " << trial;
        ASSERT_EQ(decode_walk(body, c.width, c.height), t) << c.name << " trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderSearch,
    ::testing::Values(
        SearchCase{"one line", 1, 1, 400, 2, {0x00, 0xFF, 0x55, 0xAA}},
        SearchCase{"two lines", 1, 2, 400, 2, {0x00, 0xFF, 0x55, 0xAA}},
        SearchCase{"three lines", 1, 3, 400, 3, {0x00, 0xFF, 0x55, 0xAA, 0x12}},
        SearchCase{"runs into 16..511", 3, 180, 6, 200, {0x00, 0xFF, 0x55, 0xAA}},
        SearchCase{"short runs, many columns", 6, 30, 12, 4, {0x00, 0xFF, 0x55, 0xAA, 0x01}}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// Forbidden copies: plane 0 has nothing to copy from, so a column whose plane 0 equals
// the previous column's plane 3 must not use a copy across the column boundary.
TEST(Encoder, NeverCopiesFromAPlaneNotYetWritten) {
    const int h = 4;
    std::vector<uint8_t> t(2 * 4 * h, 0x3C);  // every plane alike: copies everywhere but plane 0
    const std::vector<uint8_t> body = zrv_encode_body(t, h);
    EXPECT_EQ(decode_walk(body, 2, h), t);
    EXPECT_EQ(static_cast<int>(body.size()), shortest_by_search(t, h));
}

// ---- Packed files shown by the loader ----

constexpr size_t kPlaneBytes = 32000;

// A temporary directory holding the device file, the inputs and the output.
struct Scene {
    TempDir dir;
    std::string device = dir.file("screen");
    ProcessOptions options() const {
        ProcessOptions o;
        o.env["PC98_SCREEN"] = device;
        o.cwd = dir.path;
        o.close_stdin = true;
        return o;
    }
    ProcessResult pack(const std::vector<std::string>& args) const { return run_process(bin_path("zrvpack"), args, options()); }
    // Clears the screen, shows the file (a name inside the directory) and dumps the screen.
    std::string show(const std::string& name) const {
        const ProcessResult shown = run_process(bin_path("zrvl"), {"-C", name}, options());
        EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
        const ProcessResult dump = run_process(bin_path("pc98screen"), {"dump", "-"}, options());
        EXPECT_EQ(dump.exit_code, 0) << dump.err;
        EXPECT_EQ(dump.out.size(), 4 * kPlaneBytes + 48);
        return dump.out;
    }
    void png(const std::string& name, const IndexedImage& image) const {
        std::string error;
        ASSERT_TRUE(write_indexed_png(dir.file(name), image, error)) << error;
    }
};

// The colour index of a pixel in a screen dump, by the machine's plane rule.
int dump_pixel(const std::string& dump, int x, int y) {
    int index = 0;
    for (int p = 0; p < 4; ++p)
        if (static_cast<uint8_t>(dump[p * kPlaneBytes + y * 80 + x / 8]) & (0x80 >> (x % 8))) index |= 1 << p;
    return index;
}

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
    ASSERT_EQ(dump.size(), 4 * kPlaneBytes + 48);
    EXPECT_EQ(first_difference(dump, image, c.x, c.y), "");
    if (std::string(c.kind) == "zrv") {
        for (int n = 0; n < 16; ++n)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(static_cast<uint8_t>(dump[4 * kPlaneBytes + 3 * n + ch]), (image.colors[n][ch] + 8) / 17)
                    << "entry " << n << " channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PackAndShow,
                         ::testing::Values(ShowCase{"zrv", 640, 400, 0, 0}, ShowCase{"zrv", 8, 1, 632, 399},
                                           ShowCase{"zrv-nopal", 64, 37, 576, 363}, ShowCase{"beta", 640, 400, 0, 0},
                                           ShowCase{"beta", 24, 5, 616, 395}, ShowCase{"raw", 112, 128, 0, 0}));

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
        {"LANDSCAP.ZRV", {{"landscape", 0, 0}}},
        {"CARD.ZRV", {{"card", 0, 0}}},
        {"TILES.P", {{"tile0", 0, 0}, {"tile1", 112, 0}, {"tile2", 224, 0}, {"tile3", 336, 0}, {"tile4", 448, 0}}},
        {"MIXED.P", {{"landscape", 0, 0}, {"badge", 256, 168}, {"tile3", 520, 272}}},
    };
    Scene scene;
    for (const Sample& sample : samples) {
        write_file(scene.dir.file(sample.file), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/" + sample.file));
        const std::string dump = scene.show(sample.file);
        std::vector<int> expected(640 * 400, -1);  // later pictures drawn over earlier ones
        for (const Placed& p : sample.pictures) {
            const std::string png = scene.dir.file(std::string(p.picture) + ".png");
            ASSERT_EQ(run_process(bin_path("zrvpack-draw"), {p.picture, png}).exit_code, 0);
            IndexedImage image;
            std::string error;
            ASSERT_TRUE(read_png_16(png, image, error)) << error;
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
    write_plain_png(scene.dir.file("grey.png"), 8, 8, PNG_FORMAT_GRAY, std::vector<uint8_t>(64, 7));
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
        std::string names, says;
    };
    const std::vector<Refusal> refusals = {
        {{"many.png"}, "many.png", "16 colours"},
        {{"grey.png"}, "grey.png", "greyscale"},
        {{"text.png"}, "text.png", "not a PNG"},
        {{"odd.png"}, "odd.png", "multiple of 8"},
        {{"--at", "600,0", "wide.png"}, "wide.png", "640 x 400"},
        {{"--at", "0,396", "wide.png"}, "wide.png", "640 x 400"},
        {{"--at", "4,0", "wide.png"}, "4,0", "multiple of 8"},
        {{"--kind", "raw", "wide.png"}, "wide.png", "112 x 128"},
        {{"--kind", "raw", "tile.png", "tagged.png"}, "tagged.png", "header tag"},
        {{"rgb16.png", "--kind", "raw", "tile.png"}, "tile.png", "cannot follow"},
        {{"--kind", "raw", "tile.png", "tile.png", "tile.png", "tile.png", "tile.png", "tile.png"}, "tile.png", "640 x 400"},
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
