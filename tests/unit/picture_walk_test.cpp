// The walk over a file's pictures on its own, without settings, output or a screen: what a
// program other than the loader gets from walk_start and walk_next_picture, and the buffer
// it walks when its bytes are already in memory.
#include "base/picture_format.h"
#include "load/buffer_block.h"
#include "load/picture_walk.h"
#include "palette/presets.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One picture as the walk hands it over.
struct Step {
    int16_t image_type;
    int16_t x0, y0, width, height;
    int32_t body_at;  // the body's offset in the file
};

bool operator==(const Step& a, const Step& b) {
    return a.image_type == b.image_type && a.x0 == b.x0 && a.y0 == b.y0 && a.width == b.width &&
           a.height == b.height && a.body_at == b.body_at;
}

void PrintTo(const Step& s, std::ostream* os) {
    *os << "type " << s.image_type << " at " << s.x0 << "," << s.y0 << " size " << s.width << "x" << s.height
        << " body at " << s.body_at;
}

// A file's bytes in a buffer of their own, walked picture by picture; a body is passed
// over by moving the cursor by the length the test knows it to have.
class Walk : public testing::Test {
protected:
    void TearDown() override { release_buffer(input); }
    // Starts the walk over the bytes.
    void begin(const std::string& bytes) {
        walk = walk_start(picture);
        ASSERT_TRUE(copy_into_buffer(input, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // The next picture, its body then skipped by body_length bytes; false at the end.
    bool next(Step& step, int32_t body_length, int16_t preset = 2) {
        if (!walk_next_picture(walk, input, picture, preset)) return false;
        step = {.image_type = picture.image_type, .x0 = picture.x0, .y0 = picture.y0, .width = picture.width,
                .height = picture.height, .body_at = static_cast<int32_t>(input.cursor - input.buffer)};
        advance_cursor(input, body_length);
        return true;
    }
    bool palette_is(const Palette& p) const { return std::memcmp(picture.palette.rgb, p.rgb, kPaletteBytes) == 0; }

    PictureInput input;
    Picture picture;
    PictureWalk walk;
};

TEST_F(Walk, AnEmptyFileStillGivesOneTileAtColumnZero) {
    begin("");
    Step step{};
    ASSERT_TRUE(next(step, kTileBytes));
    EXPECT_EQ(step, (Step{.image_type = kImageRawTile, .x0 = 0, .y0 = 0, .width = kTileColumns,
                          .height = kTileLines, .body_at = 0}));
    EXPECT_TRUE(palette_is(preset_palettes[kTilePreset]));
    EXPECT_FALSE(next(step, 0));
    EXPECT_EQ(walk.pictures_done, 1);
    EXPECT_EQ(walk.tiles_seen, 1);
    EXPECT_EQ(walk.stray_bytes, 0);
}

TEST_F(Walk, StrayBytesBetweenHeaderPicturesAreCountedAndSkipped) {
    const std::string first = tiny_zrv(0, 0, "abcd");
    const std::string stray = "\x01\x02zr\x03";  // "zr" alone starts no header
    const std::string second = beta_header(5, 6, 1, 1);
    begin(first + stray + second + "ABCD");
    Step step{};
    ASSERT_TRUE(next(step, 5));  // a literal run of 4 plane bytes
    EXPECT_EQ(step, (Step{.image_type = kImageZrv, .x0 = 0, .y0 = 0, .width = 1, .height = 1, .body_at = 20}));
    ASSERT_TRUE(next(step, 4));
    const int32_t second_at = static_cast<int32_t>(first.size() + stray.size());
    EXPECT_EQ(step, (Step{.image_type = kImageBeta, .x0 = 5, .y0 = 6, .width = 1, .height = 1,
                          .body_at = second_at + kBetaHeaderBytes}));
    EXPECT_EQ(walk.stray_bytes, static_cast<int32_t>(stray.size()));
    EXPECT_FALSE(next(step, 0));
    EXPECT_EQ(walk.pictures_done, 2);
    EXPECT_EQ(walk.tiles_seen, 0);
}

TEST_F(Walk, FromTheFirstTileOnEveryPictureTakesTheTilePalette) {
    const Palette own = [] {
        Palette p;
        std::memset(p.rgb, 9, sizeof p.rgb);
        return p;
    }();
    const std::string with_palette = zrv_header(2, 20, 100, 1, 1, std::string(48, 9));
    // A palette picture before any tile keeps its own palette.
    begin(with_palette);
    Step step{};
    ASSERT_TRUE(next(step, 0));
    EXPECT_TRUE(palette_is(own));
    release_buffer(input);

    begin(std::string(kTileBytes, '\x05') + with_palette);
    ASSERT_TRUE(next(step, kTileBytes));
    EXPECT_TRUE(palette_is(preset_palettes[kTilePreset]));
    ASSERT_TRUE(next(step, 0));
    EXPECT_EQ(step.image_type, kImageZrvPalette);
    EXPECT_TRUE(palette_is(preset_palettes[kTilePreset]));
}

TEST_F(Walk, AHeaderAfterTilesIsTakenAndTheNextTileFollowsIt) {
    const std::string tile(kTileBytes, '\x07');
    // Bytes after a tile that start no header are the next tile, never stray.
    begin(tile + zrv_header(0, 30, 200, 1, 1) + zrv_literals("wxyz") + tile + "\x01");
    Step step{};
    ASSERT_TRUE(next(step, kTileBytes));
    EXPECT_EQ(step.x0, 0);
    ASSERT_TRUE(next(step, 5));
    EXPECT_EQ(step, (Step{.image_type = kImageZrv, .x0 = 30, .y0 = 200, .width = 1, .height = 1,
                          .body_at = kTileBytes + kZrvHeaderBytes}));
    ASSERT_TRUE(next(step, kTileBytes));
    EXPECT_EQ(step, (Step{.image_type = kImageRawTile, .x0 = 30 + kTileColumns, .y0 = 200, .width = kTileColumns,
                          .height = kTileLines, .body_at = kTileBytes + kZrvHeaderBytes + 5}));
    ASSERT_TRUE(next(step, kTileBytes));  // the last byte: a tile cut short
    EXPECT_EQ(step.image_type, kImageRawTile);
    EXPECT_FALSE(next(step, 0));
    EXPECT_EQ(walk.pictures_done, 4);
    EXPECT_EQ(walk.tiles_seen, 3);
    EXPECT_EQ(walk.stray_bytes, 0);
}

TEST(CopyIntoBuffer, CopiesTheBytesWithZeroedSpareBytesBehind) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 0xFF};
    PictureInput state;
    ASSERT_TRUE(copy_into_buffer(state, bytes.data(), bytes.size()));
    EXPECT_EQ(state.cursor, state.buffer);
    EXPECT_EQ(state.bytes_left, 4);
    EXPECT_EQ(std::memcmp(state.buffer, bytes.data(), bytes.size()), 0);
    for (int i = 0; i < kSpareBytes; ++i) ASSERT_EQ(state.buffer[bytes.size() + i], 0) << "spare byte " << i;
    release_buffer(state);
    EXPECT_EQ(state.buffer, nullptr);
}

TEST(CopyIntoBuffer, RefusesASizeBeyondASigned32BitCount) {
    const uint8_t byte = 0;
    PictureInput state;
    // The size alone decides: nothing is read from the bytes and no block is taken.
    for (size_t size : {size_t{INT32_MAX}, size_t{INT32_MAX} - kSpareBytes + 1, size_t{1} << 40}) {
        EXPECT_FALSE(copy_into_buffer(state, &byte, size)) << size;
        EXPECT_EQ(state.buffer, nullptr) << size;
    }
}

}  // namespace
