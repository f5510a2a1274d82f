// Pictures that a PNG cannot carry whole keep their own bytes in the manifest: a tile partly
// off the screen's foot, a picture wholly off it, one that depends on the screen before
// it. Unedited, the file packs again byte for byte; an edit of the lines on the screen
// goes into the kept bytes.
#include "png/png_io.h"
#include "support/device_dir.h"
#include "support/picture_bytes.h"
#include "support/process.h"
#include "support/screen_dump.h"
#include "support/status_assert.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <string>

namespace {

// A raw tile of random bytes that starts no header.
std::string raw_tile(uint32_t seed) {
    std::mt19937 rng(seed);
    std::string tile(7168, '\0');
    for (char& c : tile) c = static_cast<char>(rng());
    tile[0] = 'T';
    return tile;
}

// A tile, a small picture at line 300, and the tile the loader places 112 pixels right of
// it: lines 300 to 427, of which 100 lie on the screen.
std::string tile_off_the_foot() {
    return raw_tile(1) + beta_header(0, 300, 2, 4) + std::string(32, '\x5a') + raw_tile(2);
}

nlohmann::json manifest_of(const DeviceDir& scene, const std::string& name) {
    return nlohmann::json::parse(read_file(scene.dir.file(name)));
}

// The last `n` bytes of a file.
std::string tail_of(const std::string& bytes, size_t n) { return bytes.size() < n ? bytes : bytes.substr(bytes.size() - n); }

// True when both files show the same on random starting screens (a header's reserved
// bytes are not kept, so files packed again need not be the same bytes).
bool shows_the_same(const DeviceDir& scene, const std::string& a, const std::string& b) {
    for (uint32_t seed : {1u, 2u}) {
        const std::string start = random_dump(seed);
        if (show_on(scene, start, a) != show_on(scene, start, b)) return false;
    }
    return true;
}

TEST(KeptBytes, ATilePartlyOffTheScreenHasAPngOfItsLinesOnItAndPacksAgain) {
    DeviceDir scene;
    write_file(scene.dir.file("OFF.P"), tile_off_the_foot());
    const ProcessResult unpacked = scene.run("zrvunpack", {"OFF.P"});
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
    const nlohmann::json tile = manifest_of(scene, "OFF.json")["pictures"][2];
    EXPECT_EQ(tile["png"], "OFF-002.png");
    EXPECT_EQ(tile["bytes"], "OFF-002.bin");
    EXPECT_EQ(tile["height"], 128);
    IndexedImage png;
    ASSERT_TRUE(is_ok(read_png_16(scene.dir.file("OFF-002.png"), png)));
    EXPECT_EQ(png.width, 112);
    EXPECT_EQ(png.height, 100);
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "OFF.json", "-o", "RE.P"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_EQ(tail_of(read_file(scene.dir.file("RE.P")), 7168), raw_tile(2));
    EXPECT_TRUE(shows_the_same(scene, "OFF.P", "RE.P"));
}

TEST(KeptBytes, AnEditOfTheLinesOnTheScreenGoesIntoTheKeptBytes) {
    DeviceDir scene;
    write_file(scene.dir.file("OFF.P"), tile_off_the_foot());
    ASSERT_EQ(scene.run("zrvunpack", {"OFF.P"}).exit_code, 0);
    IndexedImage png;
    ASSERT_TRUE(is_ok(read_png_16(scene.dir.file("OFF-002.png"), png)));
    // A colour no other number of the palette shows, so that the pixel's number is plain.
    uint8_t& pixel = png.pixels[static_cast<size_t>(50) * png.width + 3];
    for (uint8_t n = 1; n < 16; ++n) {
        const uint8_t candidate = static_cast<uint8_t>((pixel + n) % 16);
        if (std::count(png.colors.begin(), png.colors.end(), png.colors[candidate]) == 1) {
            pixel = candidate;
            break;
        }
    }
    ASSERT_TRUE(is_ok(write_indexed_png(scene.dir.file("OFF-002.png"), png)));
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "OFF.json", "-o", "EDITED.P"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_NE(packed.err.find("lines off the screen stay as they were"), std::string::npos) << packed.err;
    const std::string start = random_dump(5);
    std::string expected = show_on(scene, start, "OFF.P");
    set_dump_pixel(expected, 112 + 3, 300 + 50, pixel);
    EXPECT_EQ(show_on(scene, start, "EDITED.P"), expected);
    // Only that pixel's bytes of the tile changed, in the file as in the screen.
    const std::string original = raw_tile(2), edited = tail_of(read_file(scene.dir.file("EDITED.P")), 7168);
    size_t differing = 0;
    for (size_t i = 0; i < original.size(); ++i) differing += original[i] != edited[i];
    EXPECT_GE(differing, 1u);
    EXPECT_LE(differing, 4u);  // one byte a plane at most
}

TEST(KeptBytes, APictureWhollyOffTheScreenHasNoPngAndPacksAgain) {
    DeviceDir scene;
    const std::string file = tiny_zrv(0, 0, "abcd") + beta_header(0, 400, 1, 1) + "wxyz" + tiny_zrv(2, 2, "efgh");
    write_file(scene.dir.file("GONE.ZRV"), file);
    ASSERT_EQ(scene.run("zrvunpack", {"GONE.ZRV"}).exit_code, 0);
    const nlohmann::json off = manifest_of(scene, "GONE.json")["pictures"][1];
    EXPECT_TRUE(off["png"].is_null());
    EXPECT_EQ(off["bytes"], "GONE-001.bin");
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "GONE.json", "-o", "RE.ZRV"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    const std::string off_bytes = beta_header(0, 400, 1, 1) + "wxyz";
    EXPECT_NE(read_file(scene.dir.file("RE.ZRV")).find(off_bytes), std::string::npos);
    EXPECT_TRUE(shows_the_same(scene, "GONE.ZRV", "RE.ZRV"));
}

TEST(KeptBytes, AnEditedPictureThatDependsOnTheScreenIsPackedFromItsPng) {
    DeviceDir scene;
    // Plane 0 copied from itself: what the screen held before shows through.
    write_file(scene.dir.file("DEP.ZRV"), zrv_header(0, 10, 10, 1, 2) + "\x82" + "\x16" "abcdef");
    ASSERT_EQ(scene.run("zrvunpack", {"DEP.ZRV"}).exit_code, 0);
    IndexedImage png;
    ASSERT_TRUE(is_ok(read_png_16(scene.dir.file("DEP-000.png"), png)));
    png.pixels[0] = static_cast<uint8_t>((png.pixels[0] + 1) % 16);
    ASSERT_TRUE(is_ok(write_indexed_png(scene.dir.file("DEP-000.png"), png)));
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "DEP.json", "-o", "RE.ZRV"});
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_NE(packed.err.find("packed as its PNG shows it"), std::string::npos) << packed.err;
    EXPECT_NE(read_file(scene.dir.file("RE.ZRV")), read_file(scene.dir.file("DEP.ZRV")));
}

TEST(KeptBytes, KeptBytesOfAnotherPictureAreRefused) {
    DeviceDir scene;
    write_file(scene.dir.file("OFF.P"), tile_off_the_foot());
    ASSERT_EQ(scene.run("zrvunpack", {"OFF.P"}).exit_code, 0);
    write_file(scene.dir.file("OFF-002.bin"), beta_header(0, 300, 2, 4) + std::string(32, 'q'));
    const ProcessResult packed = scene.run("zrvpack", {"--manifest", "OFF.json", "-o", "RE.P"});
    EXPECT_EQ(packed.exit_code, 1);
    EXPECT_NE(packed.err.find("OFF-002.bin: its bytes hold another kind of picture"), std::string::npos) << packed.err;
    EXPECT_FALSE(file_exists(scene.dir.file("RE.P")));
}

}  // namespace
