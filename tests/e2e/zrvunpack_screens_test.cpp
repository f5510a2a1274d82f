// zrvunpack for whole folders: --screens equal `zrvl -C FILE` then `pc98screen png`,
// --stops equal the screen at each key wait of `zrvl -C -K`, --info in lines and in JSON
// (validated against the schema in its manual page, its figures against the loader's
// walk), a contact sheet, inputs named as zrvl names them, standard input and output.
#include "load/buffer_block.h"
#include "load/picture_walk.h"
#include "png/png_io.h"
#include "support/json_schema.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/row_name.h"
#include "support/status_assert.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// Files beside the samples: stray bytes between and after pictures, a body cut short,
// palette values above 15, and tiles before a picture with its own palette.
std::string generated(const std::string& name) {
    std::string high(48, '\0');
    for (int i = 0; i < 48; ++i) high[i] = static_cast<char>(0x10 * (i % 3) + i % 16);
    if (name == "STRAY.ZRV")
        return tiny_zrv(3, 7, "abcd") + "xxxxx" + beta_header(20, 100, 2, 3) + std::string(24, 'B') + "yyy";
    if (name == "CUT.ZRV") return zrv_header(0, 10, 10, 2, 2) + "\x13" "abc";
    if (name == "HIGH.ZRV") return tiny_zrv(40, 200, "\xff\x0f\xf0\x55", high);
    return std::string(7168, 'T') + std::string(7168, 'U') + tiny_zrv(30, 300, "WXYZ", high);  // TILED.P
}

// A scene with the samples and the generated files.
struct Scene {
    DeviceDir place;
    Scene() {
        for (const char* sample : {"LANDSCAP.ZRV", "CARD.ZRV", "TILES.P", "MIXED.P"})
            write_file(place.dir.file(sample), read_file(std::string(ZRVL_SOURCE_DIR) + "/samples/" + sample));
        for (const char* name : {"STRAY.ZRV", "CUT.ZRV", "HIGH.ZRV", "TILED.P"})
            write_file(place.dir.file(name), generated(name));
    }
    ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "") const {
        return place.run(program, args, input);
    }
    std::string file(const std::string& name) const { return place.dir.file(name); }
};

// Two PNGs show the same: size, pixels, colours, and the same pixel shape.
testing::AssertionResult same_picture(const std::string& a, const std::string& b) {
    IndexedImage x, y;
    if (Status read = read_png_16(a, x); !read.ok()) return testing::AssertionFailure() << a << ": " << read.error;
    if (Status read = read_png_16(b, y); !read.ok()) return testing::AssertionFailure() << b << ": " << read.error;
    if (x.width != y.width || x.height != y.height) return testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < x.pixels.size(); ++i)
        if (x.colors[x.pixels[i]] != y.colors[y.pixels[i]])
            return testing::AssertionFailure() << "pixel " << i % x.width << "," << i / x.width << " differs";
    if (read_png_chunks(a).pixels_per_unit != read_png_chunks(b).pixels_per_unit)
        return testing::AssertionFailure() << "pixel shapes differ";
    return testing::AssertionSuccess();
}

struct ScreenCase {
    const char* name;
    const char* file;
    std::vector<std::string> zrvl_options;       // as zrvl takes them
    std::vector<std::string> zrvunpack_options;  // the same for zrvunpack
};

const ScreenCase kScreens[] = {
    {.name = "landscape", .file = "LANDSCAP.ZRV", .zrvl_options = {}, .zrvunpack_options = {}},
    {.name = "card", .file = "CARD.ZRV", .zrvl_options = {}, .zrvunpack_options = {}},
    {.name = "tiles in preset 0", .file = "TILES.P", .zrvl_options = {"-P0"}, .zrvunpack_options = {"-P", "0"}},
    {.name = "mixed in preset 4 at tone 60", .file = "MIXED.P", .zrvl_options = {"-P4", "-V60"},
     .zrvunpack_options = {"-P", "4", "-V", "60"}},
    {.name = "stray bytes", .file = "STRAY.ZRV", .zrvl_options = {}, .zrvunpack_options = {}},
    {.name = "cut short", .file = "CUT.ZRV", .zrvl_options = {}, .zrvunpack_options = {}},
    {.name = "palette above 15", .file = "HIGH.ZRV", .zrvl_options = {"-V30"}, .zrvunpack_options = {"-V30"}},
    {.name = "tiles then a picture", .file = "TILED.P", .zrvl_options = {}, .zrvunpack_options = {}},
};

class Screens : public testing::TestWithParam<ScreenCase> {};

TEST_P(Screens, EqualTheLoadersScreenAsPc98screenWritesIt) {
    const ScreenCase& c = GetParam();
    Scene scene;
    std::vector<std::string> zrvl = {"-C"};
    zrvl.insert(zrvl.end(), c.zrvl_options.begin(), c.zrvl_options.end());
    zrvl.push_back(c.file);
    ASSERT_EQ(scene.run("zrvl", zrvl).exit_code, 0);
    ASSERT_EQ(scene.run("pc98screen", {"png", "loader.png"}).exit_code, 0);
    std::vector<std::string> args = {"--screens", "-o", "s"};
    args.insert(args.end(), c.zrvunpack_options.begin(), c.zrvunpack_options.end());
    args.push_back(c.file);
    const ProcessResult r = scene.run("zrvunpack", args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
    EXPECT_TRUE(same_picture(scene.file("loader.png"), scene.file("s/" + name + ".png")));
    const PngChunks chunks = read_png_chunks(scene.file("s/" + name + ".png"));
    EXPECT_EQ(chunks.texts.at("Source file"), c.file);
    EXPECT_EQ(chunks.offset, (std::array<int32_t, 2>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Files, Screens, testing::ValuesIn(kScreens), RowName());

// The screen at each key wait of `zrvl -C -K -I FILE` on a terminal, as `pc98screen png`
// writes it; the wait after a .P file's last picture, which shows nothing new, left out.
std::vector<std::string> loader_stops(const Scene& scene, const std::string& file) {
    const DeviceDir& place = scene.place;
    TerminalProgram tty;
    tty.start("zrvl", {"-C", "-K", "-I", file}, place.dir.path, {{"PC98_SCREEN", place.device}});
    std::vector<std::string> stops;
    size_t drawn = 0;
    while (tty.wait_for_key_wait()) {
        // -I prints a picture's lines before drawing it, and the loader flushes them before
        // it waits: a new one means a new stop.
        tty.drain(5);
        size_t printed = 0;
        for (size_t at = tty.out().find("Size     : "); at != std::string::npos; at = tty.out().find("Size     : ", at + 1))
            ++printed;
        if (printed > drawn) {
            const std::string png = "wait-" + std::to_string(stops.size()) + ".png";
            EXPECT_EQ(scene.run("pc98screen", {"png", png}).exit_code, 0);
            stops.push_back(png);
            drawn = printed;
        }
        tty.answer_wait(' ');
    }
    EXPECT_EQ(tty.finish(), 0);
    return stops;
}

struct StopCase {
    const char* name;
    const char* file;
};

class Stops : public testing::TestWithParam<StopCase> {};

TEST_P(Stops, EqualTheScreenAtEachKeyWait) {
    const StopCase& c = GetParam();
    Scene scene;
    const std::vector<std::string> waits = loader_stops(scene, c.file);
    const ProcessResult r = scene.run("zrvunpack", {"--stops", "-o", "t", c.file});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
    ASSERT_FALSE(waits.empty());
    for (size_t k = 0; k < waits.size(); ++k) {
        const std::string stop = "t/" + name + "-00" + std::to_string(k) + ".png";
        EXPECT_TRUE(same_picture(scene.file(waits[k]), scene.file(stop))) << stop;
        EXPECT_EQ(read_png_chunks(scene.file(stop)).texts.at("Stop"), std::to_string(k));
    }
    EXPECT_FALSE(file_exists(scene.file("t/" + name + "-00" + std::to_string(waits.size()) + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Files, Stops,
                         testing::Values(StopCase{.name = "one zrv picture", .file = "LANDSCAP.ZRV"},
                                         StopCase{.name = "two zrv pictures", .file = "STRAY.ZRV"},
                                         StopCase{.name = "tiles", .file = "TILES.P"},
                                         StopCase{.name = "tiles then a picture", .file = "TILED.P"},
                                         StopCase{.name = "mixed", .file = "MIXED.P"}),
                         RowName());

// The SHA-256 of the bytes by coreutils' sha256sum, as hex digits.
std::string sha256sum(const std::string& bytes) {
    ProcessOptions options;
    options.input = bytes;
    return run_process("/usr/bin/sha256sum", {"-"}, options).out.substr(0, 64);
}

// One picture as the loader's walk finds it, for the figures of --info.
struct Walked {
    int16_t image_type, x0, y0, width, height;
    int32_t offset, bytes, stray_before;
    bool complete;
};

// The walk over a file's bytes, as the loader makes it; the stray bytes after the last picture.
std::vector<Walked> walk_file(const std::string& bytes, int32_t& stray_after) {
    PictureInput input;
    Picture picture;
    PictureWalk walk = walk_start(picture);
    EXPECT_TRUE(copy_into_buffer(input, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    auto screen = std::make_unique<ScreenDevice>();
    std::vector<Walked> walked;
    for (;;) {
        const int32_t stray = walk.stray_bytes, at = static_cast<int32_t>(input.cursor - input.buffer);
        if (!walk_next_picture(walk, input, picture, 2)) {
            stray_after = walk.stray_bytes - stray;
            break;
        }
        const int32_t start = at + walk.stray_bytes - stray;
        const DecodeResult drawn = walk_draw_picture(input, picture, *screen);
        const int32_t end = std::min<int32_t>(static_cast<int32_t>(input.cursor - input.buffer),
                                              static_cast<int32_t>(bytes.size()));
        walked.push_back({picture.image_type, picture.x0, picture.y0, picture.width, picture.height, start,
                          end - start, walk.stray_bytes - stray, drawn.complete});
    }
    release_buffer(input);
    return walked;
}

TEST(Info, JsonFollowsItsSchemaAndTheLoadersWalk) {
    Scene scene;
    const ProcessResult r = scene.run("zrvunpack", {"--info", "--json", "*", "GONE.ZRV"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(follows_schema(r.out, man_page_schema("zrvunpack.1")));
    const nlohmann::json info = nlohmann::json::parse(r.out);
    const std::vector<std::string> names = {"CARD.ZRV", "CUT.ZRV",  "HIGH.ZRV", "LANDSCAP.ZRV",
                                            "MIXED.P",  "STRAY.ZRV", "TILED.P", "TILES.P"};
    ASSERT_EQ(info["files"].size(), names.size() + 1);
    EXPECT_EQ(info["files"].back(), (nlohmann::json{{"name", "GONE.ZRV"}, {"error", "No such file or directory"}}));
    for (size_t f = 0; f < names.size(); ++f) {
        const nlohmann::json& file = info["files"][f];
        EXPECT_EQ(file["name"], names[f]);
        const std::string bytes = read_file(scene.file(names[f]));
        EXPECT_EQ(file["bytes"], bytes.size());
        EXPECT_EQ(file["sha256"], sha256sum(bytes)) << names[f];
        int32_t stray_after = 0;
        const std::vector<Walked> walked = walk_file(bytes, stray_after);
        EXPECT_EQ(file["stray_bytes_after"], stray_after) << names[f];
        ASSERT_EQ(file["pictures"].size(), walked.size()) << names[f];
        for (size_t i = 0; i < walked.size(); ++i) {
            const nlohmann::json& p = file["pictures"][i];
            const Walked& w = walked[i];
            const std::string where = names[f] + " picture " + std::to_string(i);
            EXPECT_EQ(p["x"], w.x0 * 8) << where;
            EXPECT_EQ(p["y"], w.y0) << where;
            EXPECT_EQ(p["width"], w.width * 8) << where;
            EXPECT_EQ(p["height"], w.height) << where;
            EXPECT_EQ(p["offset"], w.offset) << where;
            EXPECT_EQ(p["bytes"], w.bytes) << where;
            EXPECT_EQ(p["sha256"], sha256sum(bytes.substr(static_cast<size_t>(w.offset), static_cast<size_t>(w.bytes))))
                << where;
            EXPECT_EQ(p["stray_bytes_before"], w.stray_before) << where;
            EXPECT_EQ(p["complete"], w.complete) << where;
        }
    }
    const nlohmann::json& tiled = info["files"][6]["pictures"];
    EXPECT_EQ(tiled[2]["palette"]["shown"], "preset");
    EXPECT_EQ(tiled[2]["palette"]["preset"], 6);
    EXPECT_EQ(tiled[2]["palette"]["own"].size(), 16u);
    EXPECT_EQ(info["files"][1]["pictures"][0]["screen_dependent"], true);  // cut short: the rest is the screen's
}

TEST(Info, LinesForPeople) {
    Scene scene;
    const ProcessResult r = scene.run("zrvunpack", {"--info", "STRAY.ZRV", "CUT", "TILED.P"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "file       picture  kind       size     place    bytes  palette                   notes\n"
              "STRAY.ZRV  0        zrv-nopal  8×1      24,7     25     preset 2\n"
              "STRAY.ZRV  1        beta       16×3     160,100  56     preset 2                  5 stray bytes before "
              "it; 3 bytes left over after it\n"
              "CUT.ZRV    0        zrv-nopal  16×2     80,10    24     preset 2                  the data end inside "
              "it; depends on the screen before it\n"
              "TILED.P    0        raw        112×128  0,0      7168   preset 6\n"
              "TILED.P    1        raw        112×128  112,0    7168   preset 6\n"
              "TILED.P    2        zrv        8×1      240,300  73     preset 6 (own not shown)\n");
}

// One byte is said as one.
TEST(Info, OneStrayByteIsSingular) {
    Scene scene;
    write_file(scene.file("ONE.ZRV"), tiny_zrv(3, 7, "abcd") + "x" + beta_header(20, 100, 2, 3) + std::string(24, 'B') + "y");
    const ProcessResult r = scene.run("zrvunpack", {"--info", "ONE.ZRV"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("  1 stray byte before it; 1 byte left over after it\n"), std::string::npos) << r.out;
}

// The inputs are the files zrvl's search finds, in its order; a file named with another
// extension is refused after the others are done.
TEST(Inputs, WildcardsFindWhatZrvlFindsAndOtherFilesAreRefused) {
    Scene scene;
    write_file(scene.file("notes.txt"), "hi\n");
    write_file(scene.file("lower.zrv"), tiny_zrv(0, 0, "abcd"));
    write_file(scene.file("Mixed2.p"), tiny_zrv(1, 0, "abcd"));
    const ProcessResult zrvl = scene.run("zrvl", {"-I", "*"});
    std::vector<std::string> shown;
    for (size_t at = 0; (at = zrvl.out.find("\"", at)) != std::string::npos;) {
        const size_t end = zrvl.out.find("\"\n", at + 1);
        shown.push_back(zrvl.out.substr(at + 1, end - at - 1));
        at = end + 2;
    }
    const nlohmann::json info = nlohmann::json::parse(scene.run("zrvunpack", {"--info", "--json", "*"}).out);
    std::vector<std::string> found;
    for (const auto& file : info["files"]) {
        std::string upper = file["name"];
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        found.push_back(upper);
    }
    EXPECT_EQ(found, shown);
    const ProcessResult refused = scene.run("zrvunpack", {"-o", "u", "notes.txt", "lower", "GONE.P"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "zrvunpack: notes.txt: not a .ZRV, .P or .MAG file\n"
              "zrvunpack: GONE.P: No such file or directory\n");
    EXPECT_TRUE(file_exists(scene.file("u/lower-000.png")));
    EXPECT_TRUE(file_exists(scene.file("u/lower.json")));
}

// A file read from standard input and a file packed to standard output round-trip.
TEST(Inputs, StandardInputAndOutputRoundTrip) {
    Scene scene;
    const std::string mixed = read_file(scene.file("MIXED.P"));
    const ProcessResult unpacked = scene.run("zrvunpack", {"-o", "u", "--name=MIXED.P", "-"}, mixed);
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    EXPECT_EQ(nlohmann::json::parse(read_file(scene.file("u/MIXED.json")))["source"], "MIXED.P");
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "u/MIXED.json", "-o", "-"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    ASSERT_EQ(scene.run("zrvpack", {"--manifest", "u/MIXED.json", "-o", "FILE.P"}).exit_code, 0);
    EXPECT_EQ(packed.out, read_file(scene.file("FILE.P")));
    write_file(scene.file("OUT.P"), packed.out);
    const ProcessResult screens = scene.run("zrvunpack", {"--screens", "-o", "s", "MIXED.P", "OUT.P"});
    ASSERT_EQ(screens.exit_code, 0) << screens.err;
    EXPECT_TRUE(same_picture(scene.file("s/MIXED.png"), scene.file("s/OUT.png")));
    const ProcessResult piped = scene.run("zrvunpack", {"--info", "-"}, mixed);
    EXPECT_EQ(piped.out.substr(piped.out.find('\n') + 1, 6), "stdin ");
    // A refusal writes nothing to standard output.
    const ProcessResult refused = scene.run("zrvpack", {"--manifest", "u/GONE.json", "-o", "-"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
}

// The contact sheet: each screen scaled down by a whole number, each pixel the mean of its
// square, in rows of the columns asked for, the file's name under each.
TEST(Sheet, HoldsEveryScreenScaledDownWithItsName) {
    Scene scene;
    const ProcessResult r = scene.run("zrvunpack", {"--sheet=sheet.png", "--columns=2", "--shrink=8", "CARD", "MIXED.P",
                                                    "TILES.P"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(scene.run("zrvunpack", {"--screens", "-o", "s", "CARD", "MIXED.P", "TILES.P"}).exit_code, 0);
    RgbPicture sheet, card;
    ASSERT_TRUE(read_png_rgb(scene.file("sheet.png"), sheet));
    ASSERT_TRUE(read_png_rgb(scene.file("s/MIXED.png"), card));
    // Cells of 80 x 50 and a row of glyphs, 8 pixels apart: two columns, two rows.
    EXPECT_EQ(sheet.width, 8 + 2 * (80 + 8));
    EXPECT_EQ(sheet.height, 8 + 2 * (50 + 4 + 16 + 8));
    const int x0 = 8 + 88, y0 = 8;  // MIXED.P's cell
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 80; x += 9) {
            std::array<int, 3> sum{};
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    for (int c = 0; c < 3; ++c) sum[c] += card.at(x * 8 + i, y * 8 + j)[c];
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(sheet.at(x0 + x, y0 + y)[c], (sum[c] + 32) / 64) << x << "," << y;
        }
    int ink = 0;  // the name's glyphs under the cell
    for (int y = y0 + 54; y < y0 + 70; ++y)
        for (int x = x0; x < x0 + 80; ++x) ink += sheet.at(x, y)[0] > 128;
    EXPECT_GT(ink, 20);
}

// On a terminal, one progress line that updates in place, messages on lines of their own;
// none under -q, none on a pipe.
TEST(Progress, OneLineInPlaceOnATerminalAndNoneUnderQ) {
    Scene scene;
    TerminalProgram shown;
    shown.start(bin_path("zrvunpack"), {"-o", "u", "MIXED.P", "gone.P", "CARD.ZRV"}, scene.place.dir.path, {});
    EXPECT_EQ(shown.finish(), 1);
    const std::string& out = shown.out();
    EXPECT_NE(out.find("\r\x1b[Kzrvunpack: gone.P: No such file or directory\r\n"), std::string::npos) << out;
    const size_t last = out.rfind("\r[3/3] CARD.ZRV: 4 pictures so far, ");
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_NE(out.find(" a second\x1b[K\r\n", last), std::string::npos) << out;
    EXPECT_EQ(out.find('\n', last), out.size() - 1) << out;
    TerminalProgram quiet;
    quiet.start(bin_path("zrvunpack"), {"-q", "-o", "v", "MIXED.P", "CARD.ZRV"}, scene.place.dir.path, {});
    EXPECT_EQ(quiet.finish(), 0);
    EXPECT_EQ(quiet.out(), "");
    EXPECT_EQ(scene.run("zrvunpack", {"-o", "w", "MIXED.P"}).err, "");
}

}  // namespace
