// zrvpack's inputs: PNGs of every colour type and bit depth pack to the expected planes;
// transparent and many-coloured PNGs, far-off placements and faulty manifests are refused
// with a message, exit 1 and the output left alone.
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_dump.h"
#include "support/screen_pixels.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 16, kHeight = 4;

struct InputCase {
    const char* name;
    int bit_depth, color_type;
    std::vector<std::vector<int>> values;             // the samples of each value a pixel can take
    std::vector<std::array<uint8_t, 3>> colors;       // the 8-bit colour each value shows as
    std::vector<std::array<uint8_t, 3>> palette = {}; // indexed PNGs
    bool keeps_indices = false;                       // indexed, all pixels within entries 0..15
};

// Which value pixel i takes: an order in which the values first appear out of turn.
size_t value_of(size_t i, size_t count) { return (i * 7 + 3) % count; }

// An 8-bit grey colour.
std::array<uint8_t, 3> grey(int v) { return {uint8_t(v), uint8_t(v), uint8_t(v)}; }

// A palette of n entries, entry k a colour of its own.
std::vector<std::array<uint8_t, 3>> ramp(int n) {
    std::vector<std::array<uint8_t, 3>> p;
    for (int k = 0; k < n; ++k) p.push_back({uint8_t(k), uint8_t(255 - k), uint8_t(k * 3)});
    return p;
}

const std::vector<InputCase> kInputs = {
    {.name = "grey 1 bit", .bit_depth = 1, .color_type = PNG_COLOR_TYPE_GRAY, .values = {{0}, {1}},
     .colors = {grey(0), grey(255)}},
    {.name = "grey 2 bit", .bit_depth = 2, .color_type = PNG_COLOR_TYPE_GRAY, .values = {{0}, {1}, {2}, {3}},
     .colors = {grey(0), grey(85), grey(170), grey(255)}},
    {.name = "grey 4 bit", .bit_depth = 4, .color_type = PNG_COLOR_TYPE_GRAY, .values = {{0}, {5}, {15}, {9}, {12}},
     .colors = {grey(0), grey(85), grey(255), grey(153), grey(204)}},
    {.name = "grey 8 bit", .bit_depth = 8, .color_type = PNG_COLOR_TYPE_GRAY, .values = {{7}, {200}, {64}},
     .colors = {grey(7), grey(200), grey(64)}},
    {.name = "grey 16 bit", .bit_depth = 16, .color_type = PNG_COLOR_TYPE_GRAY, .values = {{0}, {65535}, {128 * 257}},
     .colors = {grey(0), grey(255), grey(128)}},
    {.name = "grey alpha opaque", .bit_depth = 8, .color_type = PNG_COLOR_TYPE_GRAY_ALPHA,
     .values = {{10, 255}, {240, 255}}, .colors = {grey(10), grey(240)}},
    {.name = "rgb 16 bit", .bit_depth = 16, .color_type = PNG_COLOR_TYPE_RGB,
     .values = {{65535, 0, 0}, {0, 64 * 257, 65535}, {0, 0, 0}}, .colors = {{255, 0, 0}, {0, 64, 255}, {0, 0, 0}}},
    {.name = "rgba opaque", .bit_depth = 8, .color_type = PNG_COLOR_TYPE_RGBA,
     .values = {{1, 2, 3, 255}, {250, 100, 0, 255}, {0, 0, 255, 255}},
     .colors = {{1, 2, 3}, {250, 100, 0}, {0, 0, 255}}},
    {.name = "indexed 2 bit keeps indices", .bit_depth = 2, .color_type = PNG_COLOR_TYPE_PALETTE,
     .values = {{0}, {1}, {2}, {3}}, .colors = {}, .palette = ramp(4), .keeps_indices = true},
    {.name = "indexed 8 bit 256 entries keeps low indices", .bit_depth = 8, .color_type = PNG_COLOR_TYPE_PALETTE,
     .values = {{0}, {9}, {15}}, .colors = {}, .palette = ramp(256), .keeps_indices = true},
    {.name = "indexed 8 bit high entries by colour", .bit_depth = 8, .color_type = PNG_COLOR_TYPE_PALETTE,
     .values = {{200}, {201}, {255}}, .colors = {}, .palette = ramp(256)},
};

// The PNG of a case: kWidth x kHeight pixels, pixel i taking value value_of(i).
PngInput input_png(const InputCase& c) {
    PngInput input;
    input.width = kWidth, input.height = kHeight, input.bit_depth = c.bit_depth, input.color_type = c.color_type;
    input.palette = c.palette;
    for (size_t i = 0; i < kWidth * kHeight; ++i)
        for (int sample : c.values[value_of(i, c.values.size())]) input.samples.push_back(sample);
    return input;
}

class PackInput : public testing::TestWithParam<InputCase> {};

// Packed as a zrv picture at 8,2 and shown by the loader: each pixel's planes hold its
// index (the PNG's own, or the colour's place in order of first appearance) and the
// palette registers its colour / 17.
TEST_P(PackInput, PacksToTheExpectedPlanesAndPalette) {
    const InputCase& c = GetParam();
    DeviceDir scene;
    ASSERT_EQ(write_png_input(scene.dir.file("in.png"), input_png(c)), "");
    const ProcessResult packed = scene.run("zrvpack", {"--at=8,2", "in.png", "-o", "OUT.ZRV"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    const std::string dump = show_on(scene, std::string(kDumpBytes, '\0'), "OUT.ZRV");
    std::vector<size_t> order;  // values in order of first appearance
    for (size_t i = 0; i < kWidth * kHeight; ++i) {
        const size_t v = value_of(i, c.values.size());
        if (std::find(order.begin(), order.end(), v) == order.end()) order.push_back(v);
        const int index = c.keeps_indices ? c.values[v][0]
                                          : static_cast<int>(std::find(order.begin(), order.end(), v) - order.begin());
        ASSERT_EQ(dump_pixel(dump, 8 + static_cast<int>(i % kWidth), 2 + static_cast<int>(i / kWidth)), index)
            << "pixel " << i;
        const std::array<uint8_t, 3> color = c.palette.empty() ? c.colors[v] : c.palette[c.values[v][0]];
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_EQ(static_cast<uint8_t>(dump[4 * kPlaneVisibleBytes + 3 * index + ch]), (color[ch] + 8) / 17)
                << "entry " << index << " channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PackInput, testing::ValuesIn(kInputs),
                         RowName());

// The two-word and the joined forms of --kind and --at make the same file.
TEST(PackOptions, JoinedFormsMatchTheTwoWordForms) {
    DeviceDir scene;
    ASSERT_EQ(write_png_input(scene.dir.file("in.png"), input_png(kInputs[3])), "");
    ASSERT_EQ(scene.run("zrvpack", {"--kind", "beta", "--at", "624,396", "in.png", "-o", "A.ZRV"}).exit_code, 0);
    ASSERT_EQ(scene.run("zrvpack", {"--kind=beta", "--at=624,396", "in.png", "-o", "B.ZRV"}).exit_code, 0);
    EXPECT_EQ(read_file(scene.dir.file("A.ZRV")), read_file(scene.dir.file("B.ZRV")));
    EXPECT_EQ(read_file(scene.dir.file("A.ZRV")).substr(0, 4), "beta");
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string says;
};

// Writes the refusal fixtures: PNGs and manifests with one fault each.
void write_faulty_inputs(const DeviceDir& scene) {
    PngInput good = input_png(kInputs[3]);
    ASSERT_EQ(write_png_input(scene.dir.file("good.png"), good), "");
    PngInput far = good;
    far.offset = {{2147483640, 0}};
    ASSERT_EQ(write_png_input(scene.dir.file("far.png"), far), "");
    far.offset = {{-8, 0}};
    ASSERT_EQ(write_png_input(scene.dir.file("left.png"), far), "");
    far.offset = {{0, 2147483647}};
    ASSERT_EQ(write_png_input(scene.dir.file("low.png"), far), "");
    PngInput alpha = input_png(kInputs[7]);
    alpha.samples[7] = 0;  // one transparent pixel
    ASSERT_EQ(write_png_input(scene.dir.file("alpha.png"), alpha), "");
    PngInput many = good;
    for (size_t i = 0; i < many.samples.size(); ++i) many.samples[i] = static_cast<int>(i % 17) * 15;
    ASSERT_EQ(write_png_input(scene.dir.file("many.png"), many), "");
    ASSERT_EQ(write_png_input(scene.dir.file("indexed.png"), input_png(kInputs[8])), "");
    auto manifest = [&](const std::string& name, const std::string& picture) {
        write_file(scene.dir.file(name), R"({"program": "zrvunpack", "pictures": [)" + picture + "]}");
    };
    PngInput tile;
    tile.width = 112, tile.height = 128, tile.bit_depth = 1, tile.color_type = PNG_COLOR_TYPE_PALETTE;
    tile.palette = {{0, 0, 0}};  // preset 6's colour 0, as zrvunpack draws a tile
    tile.samples.assign(112 * 128, 0);
    ASSERT_EQ(write_png_input(scene.dir.file("tile.png"), tile), "");
    manifest("tile-moved.json", R"({"kind": "raw", "x": 8, "y": 0, "png": "tile.png"})");
    manifest("rgb-png.json", R"({"kind": "zrv-nopal", "x": 0, "y": 0, "png": "good.png"})");
    manifest("bad-kind.json", R"({"kind": "jpeg", "x": 0, "y": 0, "png": "indexed.png"})");
    manifest("no-png.json", R"({"kind": "zrv", "x": 0, "y": 0, "png": "gone.png"})");
    manifest("null-png.json", R"({"kind": "zrv", "x": 0, "y": 0, "png": null})");
    manifest("odd-x.json", R"({"kind": "beta", "x": 4, "y": 0, "png": "indexed.png"})");
    manifest("huge-x.json", R"({"kind": "beta", "x": 1000000000000000, "y": 0, "png": "indexed.png"})");
    manifest("far-x.json", R"({"kind": "zrv", "x": 549755813880, "y": 0, "png": "indexed.png"})");
    manifest("float-y.json", R"({"kind": "beta", "x": 0, "y": 1.5, "png": "indexed.png"})");
    std::string palette;
    for (int n = 0; n < 15; ++n) palette += "\"0f0f0f\", ";
    manifest("short-palette.json",
             R"({"kind": "zrv", "x": 0, "y": 0, "png": "indexed.png", "palette": [)" + palette + "\"0f0f0f\", 7]}");
    manifest("bad-palette.json",
             R"({"kind": "zrv", "x": 0, "y": 0, "png": "indexed.png", "palette": [)" + palette + "\"0g0000\"]}");
    write_file(scene.dir.file("not.json"), "{\"pictures\": [");
}

const Refusal kRefusals[] = {
    {.name = "far offset in png", .args = {"far.png"}, .exit_code = 1,
     .says = "far.png: a 16 x 4 picture at 2147483640,0 does not fit the 640 x 400 screen"},
    {.name = "negative offset in png", .args = {"left.png"}, .exit_code = 1,
     .says = "left.png: a 16 x 4 picture at -8,0 does not fit the 640 x 400 screen"},
    {.name = "low offset in png", .args = {"low.png"}, .exit_code = 1,
     .says = "low.png: a 16 x 4 picture at 0,2147483647 does not fit the 640 x 400 screen"},
    {.name = "far at", .args = {"--at", "2147483640,0", "good.png"}, .exit_code = 1,
     .says = "a 16 x 4 picture at 2147483640,0 does not fit the 640 x 400 screen"},
    {.name = "at beyond 64 bits", .args = {"--at=99999999999999999999,0", "good.png"}, .exit_code = 2,
     .says = "--at takes X,Y"},
    {.name = "transparent pixel", .args = {"alpha.png"}, .exit_code = 1,
     .says = "alpha.png: PNG with transparent pixels"},
    {.name = "seventeen colours", .args = {"many.png"}, .exit_code = 1,
     .says = "many.png: PNG with 17 colours; at most 16 (reduce them without dithering: convert many.png +dither -colors 16 many-16.png"},
    {.name = "manifest not json", .args = {"--manifest", "not.json"}, .exit_code = 1,
     .says = "not.json: not a manifest"},
    {.name = "manifest unknown kind", .args = {"--manifest", "bad-kind.json"}, .exit_code = 1,
     .says = "picture 0: \"kind\" must be zrv, zrv-nopal, beta or raw"},
    {.name = "manifest tile elsewhere", .args = {"--manifest", "tile-moved.json"}, .exit_code = 1,
     .says = "the loader places this raw tile at 0,0, not at 8,0"},
    {.name = "manifest png colours not in preset", .args = {"--manifest", "rgb-png.json"}, .exit_code = 1,
     .says = "good.png: 64 pixels of colours (the first at 0,0: #070707) not in the palette of picture 0 (preset 2)"},
    {.name = "manifest missing png", .args = {"--manifest", "no-png.json"}, .exit_code = 1,
     .says = "gone.png: cannot be read (missing, or no permission)"},
    {.name = "manifest picture without png", .args = {"--manifest", "null-png.json"}, .exit_code = 1,
     .says = "picture 0 has no PNG"},
    {.name = "manifest odd x", .args = {"--manifest", "odd-x.json"}, .exit_code = 1,
     .says = "x 4 is not a multiple of 8 pixels"},
    {.name = "manifest huge x", .args = {"--manifest", "huge-x.json"}, .exit_code = 1,
     .says = "\"x\" is out of range"},
    {.name = "manifest far x", .args = {"--manifest", "far-x.json"}, .exit_code = 1,
     .says = "at 549755813880,0 does not fit the 640 x 400 screen"},
    {.name = "manifest fractional y", .args = {"--manifest", "float-y.json"}, .exit_code = 1,
     .says = "\"y\" must be an integer"},
    {.name = "manifest short palette", .args = {"--manifest", "short-palette.json"}, .exit_code = 1,
     .says = "\"palette\" must list 16 entries"},
    {.name = "manifest bad palette", .args = {"--manifest", "bad-palette.json"}, .exit_code = 1,
     .says = "palette entry 15 must be six hex digits"},
    {.name = "manifest with png inputs", .args = {"--manifest", "far-x.json", "good.png"}, .exit_code = 2,
     .says = "--manifest takes no PNG inputs"},
};

class PackRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(PackRefusal, SaysWhyAndLeavesTheOutputAlone) {
    const Refusal& r = GetParam();
    DeviceDir scene;
    write_faulty_inputs(scene);
    write_file(scene.dir.file("KEEP.ZRV"), "old contents");
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"-o", "KEEP.ZRV"});
    const ProcessResult result = scene.run("zrvpack", args);
    EXPECT_EQ(result.exit_code, r.exit_code) << result.err;
    EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
    EXPECT_EQ(read_file(scene.dir.file("KEEP.ZRV")), "old contents");
}

INSTANTIATE_TEST_SUITE_P(Faults, PackRefusal, testing::ValuesIn(kRefusals),
                         RowName());

// An output that is one of the run's inputs: the same name, another link to the same file,
// a symbolic link to it, a manifest's PNG.
struct OutputInput {
    const char* name;
    std::vector<std::string> args;
    void (*make)(const std::string& png, const std::string& out);  // makes OUT.P beside in.png
};

const OutputInput kOutputInputs[] = {
    {.name = "same name", .args = {"OUT.P"},
     .make = [](const std::string& png, const std::string& out) { write_file(out, read_file(png)); }},
    {.name = "hard link", .args = {"in.png"},
     .make = [](const std::string& png, const std::string& out) { ASSERT_EQ(link(png.c_str(), out.c_str()), 0); }},
    {.name = "symbolic link", .args = {"in.png"},
     .make = [](const std::string&, const std::string& out) { ASSERT_EQ(symlink("in.png", out.c_str()), 0); }},
    {.name = "manifest png", .args = {"--manifest", "m.json"},
     .make = [](const std::string& png, const std::string& out) {
         write_file(out, read_file(png));
         write_file(png.substr(0, png.rfind('/') + 1) + "m.json",
                    R"({"program": "zrvunpack", "pictures": [{"kind": "beta", "x": 0, "y": 0, "png": "OUT.P"}]})");
     }},
};

class PackOutputInput : public testing::TestWithParam<OutputInput> {};

TEST_P(PackOutputInput, IsRefusedAndTheInputStays) {
    const OutputInput& c = GetParam();
    DeviceDir scene;
    const std::string png = scene.dir.file("in.png"), out = scene.dir.file("OUT.P");
    ASSERT_EQ(write_png_input(png, input_png(kInputs[8])), "");
    c.make(png, out);
    const std::string before = read_file(out);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "OUT.P"});
    const ProcessResult result = scene.run("zrvpack", args);
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_NE(result.err.find("the output OUT.P is the input "), std::string::npos) << result.err;
    EXPECT_EQ(read_file(out), before);
    EXPECT_EQ(read_file(png).substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(Faults, PackOutputInput, testing::ValuesIn(kOutputInputs), RowName());

}  // namespace
