// Editing that keeps its colours: pictures taken apart with zrvunpack, edited with the real
// editors (ImageMagick's convert, Pillow), packed again with zrvpack --manifest and shown by
// the loader; each pixel must come back with the colour number of the colour it shows.
// Colours a palette lacks, changed palette entries and translucent pixels are refused with
// the pixel named and nothing written; --remap=nearest and --palette-from-png mend them.
#include "png/png_io.h"
#include "support/device_dir.h"
#include "support/process.h"
#include "support/row_name.h"
#include "support/screen_dump.h"
#include "support/screen_pixels.h"
#include "support/status_assert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kConvert = "/usr/bin/convert";  // Debian's imagemagick (scripts/setup)
constexpr const char* kPython = "/usr/bin/python3";   // with Debian's python3-pil

// Pillow edits: OP PNG NUMBERS...
constexpr const char* kPillow = R"(
import sys
from PIL import Image, ImageDraw
op, path, a = sys.argv[1], sys.argv[2], [int(v) for v in sys.argv[3:]]
im = Image.open(path)
if op == "paint-index-optimized":
    ImageDraw.Draw(im).rectangle(a[0:4], fill=a[4])
    im.save(path, optimize=True)
elif op == "paint-index-drop-unused":
    ImageDraw.Draw(im).rectangle(a[0:4], fill=a[4])
    im = im.remap_palette(sorted(set(im.getdata()), reverse=True))
    im.save(path)
elif op == "paint-rgba":
    im = im.convert("RGBA")
    ImageDraw.Draw(im).rectangle(a[0:4], fill=tuple(a[4:7]) + (255,))
    im.save(path)
elif op == "set-entry":
    palette = im.getpalette()
    palette[3 * a[0]:3 * a[0] + 3] = a[1:4]
    im.putpalette(palette)
    im.save(path)
elif op == "translucent":
    im = im.convert("RGBA")
    im.putpixel((a[0], a[1]), tuple(a[2:5]) + (a[5],))
    im.save(path)
)";

constexpr int kWidth = 64, kHeight = 32;

// The test pictures' colour numbers: bands of four pixels, each number somewhere on
// every row band, 12 only in the 8 x 8 block at the top left.
int fixture_number(int x, int y) {
    if (x < 8 && y < 8) return 12;
    const int n = (x / 4 + y / 4 * 3) % 16;
    return n == 12 ? 0 : n;
}

// TIES.ZRV: its own palette of 16 colours, numbers 3 and 9 showing the same grey.
// GREYS.ZRV: a palette of 16 greys, n * 17 for number n.
IndexedImage fixture_image(bool greys) {
    IndexedImage image;
    image.width = kWidth, image.height = kHeight;
    for (int n = 0; n < 16; ++n) {
        const int v = n * 17;
        if (greys || n == 3 || n == 9) image.colors.push_back({uint8_t(greys ? v : 119), uint8_t(greys ? v : 119),
                                                               uint8_t(greys ? v : 119)});
        else image.colors.push_back({uint8_t(v), uint8_t(255 - v), uint8_t((n * 5 % 16) * 17)});
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) image.pixels.push_back(static_cast<uint8_t>(fixture_number(x, y)));
    return image;
}

// A scene with the picture files: the sample LANDSCAP.ZRV, TIES.ZRV and GREYS.ZRV (packed
// from their PNGs at 8,4), and BETA.P (the ties picture as a beta picture, shown in preset 2).
struct Scene {
    DeviceDir place;
    Scene() {
        write_file(place.dir.file("LANDSCAP.ZRV"), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/LANDSCAP.ZRV"));
        for (const bool greys : {false, true}) {
            const std::string png = place.dir.file(greys ? "greys.png" : "ties.png");
            EXPECT_TRUE(is_ok(write_indexed_png(png, fixture_image(greys))));
        }
        for (const auto& [png, kind, out] : {std::tuple{"ties.png", "zrv", "TIES.ZRV"},
                                             std::tuple{"greys.png", "zrv", "GREYS.ZRV"},
                                             std::tuple{"ties.png", "beta", "BETA.P"}}) {
            const ProcessResult r = run("zrvpack", {"--kind", kind, "--at", "8,4", png, "-o", out});
            EXPECT_EQ(r.exit_code, 0) << r.err;
        }
    }
    ProcessResult run(const std::string& program, const std::vector<std::string>& args) const {
        return place.run(program, args);
    }
    std::string file(const std::string& name) const { return place.dir.file(name); }
};

// The file's name without extension.
std::string stem_of(const std::string& file) { return file.substr(0, file.find('.')); }

// Where a file's one picture lies.
struct Area {
    int x, y, width, height;
};
Area area_of(const std::string& file) {
    return file == "LANDSCAP.ZRV" ? Area{0, 0, 640, 400} : Area{8, 4, kWidth, kHeight};
}

// The 8-bit colour that number n of the unpacked picture shows.
std::array<uint8_t, 3> shown_colour(const Scene& scene, const std::string& png, int n) {
    IndexedImage image;
    EXPECT_TRUE(is_ok(read_png_16(scene.file(png), image)));
    return image.colors.at(static_cast<size_t>(n));
}

// An editor's command: "convert" or "pillow" first, then its arguments, in which "{png}"
// stands for the picture's PNG (also inside a word), "{swatch}" its swatch, "{colour:N}" the colour of number N as
// #rrggbb, "{near:N}" a colour a little off it, and "{rgb:N}" / "{near-rgb:N}" the same as
// three numbers.
using Command = std::vector<std::string>;

// The command with its words filled in.
std::vector<std::string> filled(const Scene& scene, const std::string& png, const Command& command) {
    std::vector<std::string> words;
    for (size_t i = 1; i < command.size(); ++i) {
        const std::string& w = command[i];
        const size_t colon = w.find(':');
        auto colour = [&](bool near) {
            std::array<uint8_t, 3> c = shown_colour(scene, png, std::stoi(w.substr(colon + 1)));
            if (near) c = {uint8_t(c[0] < 250 ? c[0] + 5 : c[0] - 5), uint8_t(c[1] > 3 ? c[1] - 3 : c[1] + 3), c[2]};
            return c;
        };
        if (const size_t at = w.find("{png}"); at != std::string::npos) {
            words.push_back(w.substr(0, at) + png + w.substr(at + 5));
        } else if (w == "{swatch}") {
            words.push_back(png.substr(0, png.size() - 4) + "-palette.png");
        } else if (w.rfind("{colour:", 0) == 0 || w.rfind("{near:", 0) == 0) {
            const std::array<uint8_t, 3> c = colour(w[1] == 'n');
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c[0], c[1], c[2]);
            words.push_back(hex);
        } else if (w.rfind("{rgb:", 0) == 0 || w.rfind("{near-rgb:", 0) == 0) {
            for (uint8_t v : colour(w[1] == 'n')) words.push_back(std::to_string(v));
        } else {
            words.push_back(w);
        }
    }
    return words;
}

// Runs the editor's command in the scene.
void edit(const Scene& scene, const std::string& png, const Command& command) {
    ASSERT_TRUE(file_exists(kConvert)) << "scripts/setup installs imagemagick";
    std::vector<std::string> args = filled(scene, png, command);
    if (command[0] == "pillow") args.insert(args.begin(), {"-c", kPillow});
    ProcessOptions options = scene.place.options();
    const ProcessResult r = run_process(command[0] == "pillow" ? kPython : kConvert, args, options);
    ASSERT_EQ(r.exit_code, 0) << command[0] << ": " << r.err;
}

// The rectangle an edit paints, inclusive, in the picture's own pixels.
struct Rect {
    int x0 = -1, y0 = -1, x1 = -2, y1 = -2;
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct EditCase {
    const char* name;
    const char* file;
    std::vector<Command> commands;
    Rect painted{};
    // The number a pixel must have after the edit, from the number it had and whether the edit painted it.
    int (*expect)(int had, bool painted);
};

// Unpacks the scene's file, edits its PNG, packs it again from the manifest and shows it.
// The dumps before and after.
std::pair<std::string, std::string> unpack_edit_pack(const Scene& scene, const std::string& file,
                                                     const std::vector<Command>& commands,
                                                     const std::vector<std::string>& options = {}) {
    const std::string start(kDumpBytes, '\0');
    const std::string before = show_on(scene.place, start, file);
    const ProcessResult unpacked = scene.run("zrvunpack", {"-q", "-o", "u", file});
    EXPECT_EQ(unpacked.exit_code, 0) << unpacked.err;
    const std::string png = "u/" + stem_of(file) + "-000.png";
    for (const Command& command : commands) edit(scene, png, command);
    std::vector<std::string> args = {"--manifest", "u/" + stem_of(file) + ".json", "-o", "RE.ZRV"};
    args.insert(args.end(), options.begin(), options.end());
    const ProcessResult packed = scene.run("zrvpack", args);
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
    return {before, packed.exit_code == 0 ? show_on(scene.place, start, "RE.ZRV") : ""};
}

// The first pixel of the area whose number is not the one expected, as text; empty when all are.
std::string first_wrong(const std::string& before, const std::string& after, const Area& a, const Rect& painted,
                        int (*expect)(int, bool)) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const int want = expect(dump_pixel(before, a.x + x, a.y + y), painted.holds(x, y));
            const int got = dump_pixel(after, a.x + x, a.y + y);
            if (got != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) +
                       ", not " + std::to_string(want);
        }
    return "";
}

// The palette registers of a dump.
std::string registers(const std::string& dump) { return dump.substr(kDumpBytes - 48); }

const Rect kBox = {.x0 = 10, .y0 = 6, .x1 = 29, .y1 = 13};  // over numbers 3 and 9 among others

const EditCase kEdits[] = {
    {.name = "ImageMagick draws white on the landscape (reorders and drops entries)",
     .file = "LANDSCAP.ZRV",
     .commands = {{"convert", "{png}", "-fill", "white", "-draw", "rectangle 20,20,200,100", "{png}"}},
     .painted = {20, 20, 200, 100},
     .expect = [](int had, bool painted) { return painted ? 15 : had; }},
    {.name = "ImageMagick resave reorders the palette",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "{png}"}},
     .expect = [](int had, bool) { return had; }},
    {.name = "ImageMagick draws a palette colour",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "{colour:13}", "-draw", "rectangle 10,6,29,13", "{png}"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted ? 13 : had; }},
    {.name = "ImageMagick remaps a colour off the palette onto the swatch",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "{near:6}", "-draw", "rectangle 10,6,29,13", "{png}"},
                  {"convert", "{png}", "+dither", "-remap", "{swatch}", "{png}"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted ? 6 : had; }},
    {.name = "ImageMagick writes true colour PNG24",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "{colour:2}", "-draw", "rectangle 10,6,29,13", "PNG24:{png}"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted ? 2 : had; }},
    {.name = "ImageMagick writes greyscale",
     .file = "GREYS.ZRV",
     .commands = {{"convert", "{png}", "-fill", "{colour:11}", "-draw", "rectangle 10,6,29,13", "-type", "Grayscale",
                   "{png}"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted ? 11 : had; }},
    {.name = "ImageMagick merges the tied entries; each pixel keeps its number, painted ones the lowest",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "{colour:3}", "-draw", "rectangle 10,6,29,13", "{png}"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted && had != 3 && had != 9 ? 3 : had; }},
    {.name = "Pillow saves optimized",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "paint-index-optimized", "{png}", "10", "6", "29", "13", "5"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted ? 5 : had; }},
    {.name = "Pillow drops the unused entry and reorders the rest",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "paint-index-drop-unused", "{png}", "0", "0", "7", "7", "5"}},
     .painted = {0, 0, 7, 7},
     .expect = [](int had, bool painted) { return painted ? 5 : had; }},
    {.name = "Pillow exports opaque RGBA",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "paint-rgba", "{png}", "10", "6", "29", "13", "{rgb:14}"}},
     .painted = kBox,
     .expect = [](int had, bool painted) { return painted ? 14 : had; }},
};

class EditorRoundTrip : public testing::TestWithParam<EditCase> {};

// The packed file shows the edit and nothing else: every pixel's number, and the palette
// registers as before.
TEST_P(EditorRoundTrip, RepacksToTheEditedNumbers) {
    const EditCase& c = GetParam();
    Scene scene;
    const auto [before, after] = unpack_edit_pack(scene, c.file, c.commands);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(first_wrong(before, after, area_of(c.file), c.painted, c.expect), "");
    EXPECT_EQ(registers(after), registers(before));
}

INSTANTIATE_TEST_SUITE_P(Edits, EditorRoundTrip, testing::ValuesIn(kEdits), RowName());

struct RefusalCase {
    const char* name;
    const char* file;
    std::vector<Command> commands;
    std::vector<std::string> options{};
    std::string says;  // in the message, after the PNG's name
};

const RefusalCase kRefusals[] = {
    {.name = "a new colour",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "#ff0000", "-draw", "rectangle 10,6,29,13", "{png}"}},
     .says = "u/TIES-000.png: 160 pixels of colours (the first at 10,6: #ff0000) not in the palette of picture 0 (its "
             "own); map them onto its colours with convert u/TIES-000.png +dither -remap u/TIES-000-palette.png "
             "u/TIES-000.png, or pack with --remap=nearest; --palette-from-png takes the new colours into the "
             "picture's own palette"},
    {.name = "a changed palette entry",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "set-entry", "{png}", "5", "255", "0", "0"}},
     .says = "(the first at 20,0: #ff0000) not in the palette of picture 0 (its own)"},
    {.name = "a translucent pixel",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "translucent", "{png}", "6", "3", "0", "0", "0", "128"}},
     .says = "u/TIES-000.png: PNG with transparent pixels (1, the first at 6,3 with alpha 128); need opaque pixels"},
    {.name = "a translucent pixel and the command that mends it",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "translucent", "{png}", "6", "3", "0", "0", "0", "128"}},
     .says = "need opaque pixels (lay them over black: convert u/TIES-000.png -background black -alpha remove "
             "-alpha off u/TIES-000-opaque.png)"},
    {.name = "two new colours for the one entry no longer shown",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "{colour:0}", "-draw", "rectangle 0,0,7,7", "-fill", "#ff0000", "-draw",
                   "rectangle 10,6,29,13", "-fill", "#0000ff", "-draw", "rectangle 40,20,47,27", "{png}"}},
     .options = {"--palette-from-png"},
     .says = "u/TIES-000.png: 2 new colours, but only 1 of the palette's 16 entries is no longer shown to make room "
             "for them"},
    {.name = "a new colour with every entry still shown",
     .file = "TIES.ZRV",
     .commands = {{"convert", "{png}", "-fill", "#ff0000", "-draw", "rectangle 10,6,29,13", "{png}"}},
     .options = {"--palette-from-png"},
     .says = "u/TIES-000.png: 1 new colour, but every one of the palette's 16 entries is still shown, leaving no "
             "room for it"},
    {.name = "a translucent pixel even with remap nearest",
     .file = "TIES.ZRV",
     .commands = {{"pillow", "translucent", "{png}", "6", "3", "0", "0", "0", "128"}},
     .options = {"--remap=nearest"},
     .says = "PNG with transparent pixels (1, the first at 6,3 with alpha 128)"},
    {.name = "a new colour in a picture without a palette of its own",
     .file = "BETA.P",
     .commands = {{"convert", "{png}", "-fill", "#ff0000", "-draw", "rectangle 10,6,29,13", "{png}"}},
     .options = {"--palette-from-png"},
     .says = "not in the palette of picture 0 (preset 2); map them onto its colours with convert u/BETA-000.png "
             "+dither -remap u/BETA-000-palette.png u/BETA-000.png, or pack with --remap=nearest; it is shown in a "
             "built-in palette and has no palette of its own to take the PNG's"},
};

class ColourRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ColourRefusal, NamesThePixelAndWritesNothing) {
    const RefusalCase& c = GetParam();
    Scene scene;
    ASSERT_EQ(scene.run("zrvunpack", {"-q", "-o", "u", c.file}).exit_code, 0);
    for (const Command& command : c.commands) edit(scene, "u/" + stem_of(c.file) + "-000.png", command);
    std::vector<std::string> args = {"--manifest", "u/" + stem_of(c.file) + ".json", "-o", "RE.P"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProcessResult r = scene.run("zrvpack", args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(scene.file("RE.P")));
}

INSTANTIATE_TEST_SUITE_P(Faults, ColourRefusal, testing::ValuesIn(kRefusals), RowName());

// --remap=nearest moves exactly the pixels it reports, each to the nearest colour's number.
TEST(ColourMends, RemapNearestMovesExactlyThePixelsItReports) {
    Scene scene;
    const Command off = {"convert", "{png}", "-fill", "{near:6}", "-draw", "rectangle 10,6,29,13", "{png}"};
    const auto [before, after] = unpack_edit_pack(scene, "TIES.ZRV", {off}, {"--remap=nearest"});
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(first_wrong(before, after, area_of("TIES.ZRV"), kBox, [](int had, bool painted) { return painted ? 6 : had; }),
              "");
    const ProcessResult again = scene.run("zrvpack", {"--manifest", "u/TIES.json", "--remap=nearest", "-o", "RE.ZRV"});
    EXPECT_EQ(again.err,
              "zrvpack: u/TIES-000.png: 160 pixels of colours not in the palette moved to the nearest colour in it\n");
}

// --palette-from-png takes a changed entry into the picture's own palette, 4 bits a
// channel, rounded; the pixels keep their numbers.
TEST(ColourMends, PaletteFromPngTakesTheChangedEntry) {
    Scene scene;
    const Command changed = {"pillow", "set-entry", "{png}", "5", "250", "9", "128"};
    const auto [before, after] = unpack_edit_pack(scene, "TIES.ZRV", {changed}, {"--palette-from-png"});
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(first_wrong(before, after, area_of("TIES.ZRV"), {}, [](int had, bool) { return had; }), "");
    std::string want = registers(before);
    want.replace(15, 3, std::string{'\x0F', '\x01', '\x08'});  // 250, 9, 128 as (v + 8) / 17
    EXPECT_EQ(registers(after), want);
}

// A PNG of too many colours beside its swatch: the message gives the command that maps it
// onto the picture's colours, with the real names, and after that command it packs.
TEST(ColourMends, TooManyColoursSuggestsTheRemapThatMendsThem) {
    Scene scene;
    ASSERT_EQ(scene.run("zrvunpack", {"-q", "-o", "u", "TIES.ZRV"}).exit_code, 0);
    edit(scene, "u/TIES-000.png", {"convert", "{png}", "-fill", "#e01010", "-draw", "circle 30,15 40,20", "{png}"});
    const ProcessResult refused = scene.run("zrvpack", {"u/TIES-000.png", "-o", "NO.ZRV"});
    EXPECT_EQ(refused.exit_code, 1);
    const std::string command = "convert u/TIES-000.png +dither -remap u/TIES-000-palette.png u/TIES-000.png";
    EXPECT_NE(refused.err.find("colours; at most 16 (map them onto its picture's colours without dithering: " + command +
                               ")"),
              std::string::npos)
        << refused.err;
    edit(scene, "u/TIES-000.png", {"convert", "{png}", "+dither", "-remap", "{swatch}", "{png}"});
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "u/TIES.json", "-o", "RE.ZRV"});
    EXPECT_EQ(packed.exit_code, 0) << packed.err;
}

// zrvunpack's palette files: the GIMP palette and the swatch hold the picture's 16 colours.
TEST(PaletteFiles, UnpackWritesAGimpPaletteAndASwatch) {
    Scene scene;
    ASSERT_EQ(scene.run("zrvunpack", {"-q", "-o", "u", "TIES.ZRV"}).exit_code, 0);
    const IndexedImage image = fixture_image(false);
    const std::string gpl = read_file(scene.file("u/TIES-000.gpl"));
    EXPECT_EQ(gpl.substr(0, gpl.find("\n#\n") + 3), "GIMP Palette\nName: TIES.ZRV picture 0\nColumns: 16\n#\n");
    EXPECT_NE(gpl.find("\n119 119 119\t3 070707\n"), std::string::npos) << gpl;
    EXPECT_NE(gpl.find("\n119 119 119\t9 070707\n"), std::string::npos) << gpl;
    IndexedImage swatch;
    ASSERT_TRUE(is_ok(read_png_16(scene.file("u/TIES-000-palette.png"), swatch)));
    EXPECT_EQ(swatch.width, 16);
    EXPECT_EQ(swatch.height, 1);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(swatch.colors[swatch.pixels[n]], image.colors[n]) << "pixel " << n;
}

struct PlainPaletteCase {
    const char* name;
    std::string palette;  // the --palette value; "{gpl}", "{swatch}" from zrvunpack
    int (*expect)(int had);
};

const PlainPaletteCase kPlainPalettes[] = {
    // A true-colour PNG cannot tell the tied numbers apart: they take the lowest.
    {.name = "GIMP palette", .palette = "u/TIES-000.gpl", .expect = [](int had) { return had == 9 ? 3 : had; }},
    {.name = "swatch", .palette = "u/TIES-000-palette.png", .expect = [](int had) { return had == 9 ? 3 : had; }},
};

class PlainPalette : public testing::TestWithParam<PlainPaletteCase> {};

// Plain zrvpack with --palette numbers a true-colour PNG by the palette's colours and
// stores the palette.
TEST_P(PlainPalette, NumbersByThePalettesColours) {
    const PlainPaletteCase& c = GetParam();
    Scene scene;
    const std::string start(kDumpBytes, '\0');
    const std::string before = show_on(scene.place, start, "TIES.ZRV");
    ASSERT_EQ(scene.run("zrvunpack", {"-q", "-o", "u", "TIES.ZRV"}).exit_code, 0);
    edit(scene, "u/TIES-000.png", {"convert", "{png}", "PNG24:rgb.png"});
    // ImageMagick keeps the picture's place in a chunk of its own, not in oFFs.
    const ProcessResult packed = scene.run("zrvpack", {"--palette", c.palette, "--at=8,4", "rgb.png", "-o", "RE.ZRV"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    const std::string after = show_on(scene.place, start, "RE.ZRV");
    const Area a = area_of("TIES.ZRV");
    int wrong = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (dump_pixel(after, a.x + x, a.y + y) != c.expect(dump_pixel(before, a.x + x, a.y + y))) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(registers(after), registers(before));
}

INSTANTIATE_TEST_SUITE_P(Files, PlainPalette, testing::ValuesIn(kPlainPalettes), RowName());

// A built-in palette: the loader's preset 2 colours packed as a zrv picture store preset
// 2's own register bytes; a colour it lacks is refused, or moved under --remap=nearest.
TEST(PlainPalette, PresetColoursAndTheirRefusal) {
    Scene scene;
    const ProcessResult unpacked = scene.run("zrvunpack", {"-q", "-o", "u", "BETA.P"});  // drawn in preset 2
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    const std::string start(kDumpBytes, '\0');
    const std::string before = show_on(scene.place, start, "BETA.P");
    ASSERT_EQ(scene.run("zrvpack", {"--palette=preset:2", "u/BETA-000.png", "-o", "RE.ZRV"}).exit_code, 0);
    const std::string after = show_on(scene.place, start, "RE.ZRV");
    EXPECT_EQ(after, before);
    edit(scene, "u/BETA-000.png", {"convert", "{png}", "-fill", "#123456", "-draw", "point 3,2", "{png}"});
    const ProcessResult refused = scene.run("zrvpack", {"--palette=preset:2", "u/BETA-000.png", "-o", "NO.ZRV"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("1 pixel of colours (the first at 3,2: #123456) not in --palette preset:2"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(file_exists(scene.file("NO.ZRV")));
    const ProcessResult moved =
        scene.run("zrvpack", {"--palette=preset:2", "--remap=nearest", "u/BETA-000.png", "-o", "NEAR.ZRV"});
    EXPECT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_NE(moved.err.find("1 pixel of colours not in the palette moved"), std::string::npos) << moved.err;
}

}  // namespace
