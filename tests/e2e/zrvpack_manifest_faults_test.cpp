// Hostile manifests for zrvpack --manifest: JSON that is no manifest, a PNG named over and
// over, and PNG paths that name FIFOs, directories, files outside the manifest's
// directory or files that cannot be read. Each ends with a clear message and exit 1 in
// bounded time, and the output left alone.
#include "support/device_dir.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A manifest of one beta picture whose PNG is `png` (a JSON string).
std::string one_picture(const std::string& png) {
    return R"({"pictures": [{"kind": "beta", "x": 0, "y": 0, "width": 8, "height": 1, "png": )" + png + "}]}";
}

// The scene: m/ holds a PNG of 8 x 1 black pixels (preset 2's colour 0); out.png lies beside m/.
struct Scene {
    DeviceDir place;
    Scene() {
        mkdir(place.dir.file("m").c_str(), 0777);
        PngInput black;
        black.width = 8, black.height = 1, black.bit_depth = 1, black.color_type = PNG_COLOR_TYPE_PALETTE;
        black.palette = {{0, 0, 0}};
        black.samples.assign(8, 0);
        EXPECT_EQ(write_png_input(place.dir.file("m/in.png"), black), "");
        EXPECT_EQ(write_png_input(place.dir.file("out.png"), black), "");
        write_file(place.dir.file("KEEP.ZRV"), "old contents");
    }
    // Packs the manifest of the given text from m/, with the options.
    ProcessResult pack(const std::string& manifest, const std::vector<std::string>& options = {},
                       bool unprivileged = false) const {
        write_file(place.dir.file("m/x.json"), manifest);
        std::vector<std::string> args = {"--manifest", "m/x.json", "-o", "KEEP.ZRV"};
        args.insert(args.end(), options.begin(), options.end());
        ProcessOptions run = place.options();
        run.time_limit = 20;  // a program that blocks is killed, and the test fails
        run.unprivileged = unprivileged;
        return run_process("zrvpack", args, run);
    }
    bool output_untouched() const { return read_file(place.dir.file("KEEP.ZRV")) == "old contents"; }
};

struct JsonCase {
    const char* name;
    std::string text;
    std::string says;
};

std::vector<JsonCase> json_cases() {
    return {
        {.name = "a number beyond every range", .text = R"({"a": 1e999})",
         .says = "m/x.json: not a manifest: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
        {.name = "a coordinate beyond every range",
         .text = R"({"pictures": [{"kind": "beta", "x": 1e999, "y": 0, "png": "in.png"}]})",
         .says = "m/x.json: not a manifest: [json.exception.out_of_range.406]"},
        {.name = "nested a hundred thousand deep", .text = std::string(100000, '['),
         .says = "m/x.json: not a manifest: nested deeper than a manifest"},
        {.name = "a string that is not UTF-8", .text = "{\"pictures\": [], \"source\": \"\xff\"}",
         .says = "m/x.json: not a manifest: [json.exception.parse_error.101]"},
        {.name = "cut short", .text = R"({"pictures": [)", .says = "m/x.json: not a manifest: [json.exception.parse_error"},
        {.name = "a preset beyond 6", .text = R"({"preset": 7, "pictures": []})",
         .says = "m/x.json: \"preset\" must be 0 to 6"},
        {.name = "tied pixels that are not hex",
         .text = R"({"pictures": [{"kind": "beta", "x": 0, "y": 0, "png": "in.png", "tied_pixels": "xyz"}]})",
         .says = "m/x.json: picture 0: \"tied_pixels\" must be hex digits, two a byte"},
        {.name = "tied pixels that inflate to too many",
         .text = R"({"pictures": [{"kind": "beta", "x": 0, "y": 0, "png": "in.png", "tied_pixels": ")" +
                 std::string("78da636040050000100001") + R"("}]})",
         .says = "m/x.json: picture 0: \"tied_pixels\" do not hold one number for each of its 8 pixels"},
    };
}

class ManifestJson : public testing::TestWithParam<JsonCase> {};

TEST_P(ManifestJson, IsRefusedWithAClearMessage) {
    const JsonCase& c = GetParam();
    Scene scene;
    const ProcessResult r = scene.pack(c.text);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(scene.output_untouched());
}

INSTANTIATE_TEST_SUITE_P(Faults, ManifestJson, testing::ValuesIn(json_cases()), RowName());

// One PNG named a thousand times, or under other spellings of its path, is read once: the
// second naming is refused, in a moment, before its PNG is read again.
TEST(ManifestPngs, APngNamedTwiceIsRefused) {
    Scene scene;
    ASSERT_EQ(link(scene.place.dir.file("m/in.png").c_str(), scene.place.dir.file("m/linked.png").c_str()), 0);
    for (const char* second : {"\"in.png\"", "\"./in.png\"", "\"linked.png\""}) {
        std::string pictures;
        for (int i = 0; i < 1000; ++i)
            pictures += std::string(i ? ", " : "") + R"({"kind": "beta", "x": 0, "y": )" + std::to_string(i % 400) +
                        R"(, "png": )" + (i ? second : "\"in.png\"") + "}";
        const ProcessResult r = scene.pack(R"({"pictures": [)" + pictures + "]}");
        EXPECT_EQ(r.exit_code, 1) << second;
        EXPECT_NE(r.err.find("picture 1 names the PNG of picture 0 again; each picture needs a PNG of its own"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(scene.output_untouched());
    }
}

struct PathCase {
    const char* name;
    std::string png;                // the manifest's "png", as JSON
    std::string says;               // the refusal, after "m/"
    bool packs_outside_allowed;     // --allow-outside packs it
};

const PathCase kPaths[] = {
    {.name = "a FIFO", .png = "\"fifo.png\"", .says = "m/fifo.png: not a regular file", .packs_outside_allowed = false},
    {.name = "a directory", .png = "\"dir.png\"", .says = "m/dir.png: a directory", .packs_outside_allowed = false},
    {.name = "a way out through dot dot", .png = "\"../out.png\"",
     .says = "m/../out.png: lies outside the directory of the manifest (--allow-outside allows it)",
     .packs_outside_allowed = true},
    {.name = "a link that leads out", .png = "\"link.png\"",
     .says = "m/link.png: lies outside the directory of the manifest (--allow-outside allows it)",
     .packs_outside_allowed = true},
    {.name = "an absolute path", .png = "\"ABSOLUTE\"",
     .says = "/out.png: lies outside the directory of the manifest (--allow-outside allows it)",
     .packs_outside_allowed = true},
    {.name = "a missing file", .png = "\"gone.png\"", .says = "m/gone.png: cannot be read (missing, or no permission)",
     .packs_outside_allowed = false},
    {.name = "a link to a missing file outside", .png = "\"gone-link.png\"",
     .says = "m/gone-link.png: lies outside the directory of the manifest", .packs_outside_allowed = false},
};

class ManifestPath : public testing::TestWithParam<PathCase> {};

TEST_P(ManifestPath, IsRefusedInBoundedTimeAndAllowedOutsideOnlyWhenAsked) {
    const PathCase& c = GetParam();
    Scene scene;
    const std::string dir = scene.place.dir.path;
    ASSERT_EQ(mkfifo((dir + "/m/fifo.png").c_str(), 0666), 0);
    ASSERT_EQ(mkdir((dir + "/m/dir.png").c_str(), 0777), 0);
    ASSERT_EQ(symlink((dir + "/out.png").c_str(), (dir + "/m/link.png").c_str()), 0);
    ASSERT_EQ(symlink("../gone.png", (dir + "/m/gone-link.png").c_str()), 0);
    std::string png = c.png;
    if (png == "\"ABSOLUTE\"") png = "\"" + dir + "/out.png\"";
    const ProcessResult r = scene.pack(one_picture(png));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(scene.output_untouched());
    const ProcessResult allowed = scene.pack(one_picture(png), {"--allow-outside"});
    EXPECT_EQ(allowed.exit_code, c.packs_outside_allowed ? 0 : 1) << allowed.err;
}

INSTANTIATE_TEST_SUITE_P(Faults, ManifestPath, testing::ValuesIn(kPaths), RowName());

// A file that exists but cannot be read answers as a missing one does, so that a manifest
// cannot tell which files exist where it cannot read.
TEST(ManifestPaths, AnUnreadableFileAnswersAsAMissingOne) {
    Scene scene;
    const std::string dir = scene.place.dir.path;
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir + "/m").c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir + "/KEEP.ZRV").c_str(), 0666), 0);
    write_file(dir + "/m/secret.png", "not for everyone");
    ASSERT_EQ(chmod((dir + "/m/secret.png").c_str(), 0600), 0);
    const ProcessResult unreadable = scene.pack(one_picture("\"secret.png\""), {}, true);
    const ProcessResult missing = scene.pack(one_picture("\"secret2.png\""), {}, true);
    EXPECT_EQ(unreadable.exit_code, 1) << unreadable.err;
    EXPECT_EQ(unreadable.err, "zrvpack: m/secret.png: cannot be read (missing, or no permission)\n");
    EXPECT_EQ(missing.err, "zrvpack: m/secret2.png: cannot be read (missing, or no permission)\n");
}

// The manifest itself, a FIFO, is refused at once.
TEST(ManifestPaths, AManifestThatIsAFifoIsRefused) {
    Scene scene;
    const std::string fifo = scene.place.dir.file("m/fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ProcessOptions run = scene.place.options();
    run.time_limit = 20;
    const ProcessResult r = run_process("zrvpack", {"--manifest", "m/fifo.json", "-o", "KEEP.ZRV"}, run);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "zrvpack: m/fifo.json: not a regular file\n");
}

}  // namespace
