// The per-image loop: header recognition, tile placement, stray bytes, palettes and
// the information lines, over files loaded into an in-memory screen.
#include "base/settings.h"
#include "base/texts.h"
#include "host/file_buffer.h"
#include "load/buffer_block.h"
#include "load/picture_loop.h"
#include "palette/presets.h"
#include "support/picture_bytes.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string tile(char fill) { return std::string(14 * 128 * 4, fill); }

class PictureLoop : public testing::Test {
protected:
    PictureLoop() : s(std::make_unique<ScreenDevice>()) { screen_power_on(*s); }

    ~PictureLoop() override { release_buffer(input); }

    // Loads the bytes as a picture file, shows its pictures and returns their -I lines;
    // the input stays behind for a look at where reading ended.
    std::string load(const std::string& bytes) {
        write_file(dir.file("pic.zrv"), bytes);
        release_buffer(input);
        EXPECT_EQ(read_into_buffer(input, std::fopen(dir.file("pic.zrv").c_str(), "rb")), kReadDone);
        std::string printed;
        const PictureHooks hooks{.context = &printed,
                                 .print_info = [](void* out, const char* text) { *static_cast<std::string*>(out) += text; }};
        EXPECT_EQ(show_pictures(settings, false, input, state, *s, hooks), kLoadDone);
        return printed;
    }
    Palette registers() const {
        Palette p;
        std::memcpy(p.rgb, s->palette, sizeof p.rgb);
        return p;
    }
    static std::string info(const char* type_text, int w, int h) {
        char size[64];
        std::snprintf(size, sizeof size, text_size_fmt, w, h);
        return std::string(text_type_label) + type_text + size;
    }

    TempDir dir;
    Settings settings;
    Picture state;       // the run's last picture
    PictureInput input;  // the file last loaded
    std::unique_ptr<ScreenDevice> s;
};

Palette filled(uint8_t value) {
    Palette p;
    std::memset(p.rgb, value, sizeof p.rgb);
    return p;
}

bool same(const Palette& a, const Palette& b) { return std::memcmp(a.rgb, b.rgb, sizeof a.rgb) == 0; }

TEST_F(PictureLoop, FullScreenZrvWithPalette) {
    settings.show_info = 1;
    std::string out = load(zrv_header(2, 0, 0, 80, 400, std::string(48, 5)) + "\xF1");  // F fills plane 0 of column 0
    EXPECT_EQ(out, info(text_type_zrv_palette, 640, 400));
    EXPECT_EQ(state.image_type, kImageZrvPalette);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(state.palette.rgb[i], 5);
    EXPECT_EQ(s->planes[0][0], 0xFF);
    EXPECT_EQ(s->planes[0][399 * 80], 0xFF);
    EXPECT_EQ(s->planes[1][0], 0x00);
}

TEST_F(PictureLoop, PaletteFlagDecidesTheHeaderLength) {
    settings.preset_number = 4;
    for (int flag : {0, 1, 2, 3}) {
        state = Picture();
        screen_power_on(*s);
        // One byte column, one line: four literal plane bytes.
        load(zrv_header(flag, 3, 2, 1, 1, flag == 2 ? std::string(48, 7) : "") + zrv_literals("\x11\x22\x33\x44"));
        EXPECT_EQ(state.image_type, flag == 2 ? kImageZrvPalette : kImageZrv) << flag;
        EXPECT_TRUE(same(state.palette, flag == 2 ? filled(7) : preset_palettes[4])) << flag;
        for (int p = 0; p < 4; ++p) EXPECT_EQ(s->planes[p][2 * 80 + 3], 0x11 * (p + 1)) << flag;
        EXPECT_EQ(input.bytes_left, 0) << flag;
    }
}

TEST_F(PictureLoop, ThreeTilesSideBySideInPresetSix) {
    settings.show_info = 1;
    std::string out = load(tile('\x01') + tile('\x02') + tile('\x03'));
    std::string one = info(text_type_raw, 112, 128);
    EXPECT_EQ(out, one + one + one);
    EXPECT_EQ(input.bytes_left, 0);
    EXPECT_EQ(state.x0, 28);
    EXPECT_EQ(state.y0, 0);
    EXPECT_EQ(s->planes[0][0], 1);
    EXPECT_EQ(s->planes[3][127 * 80 + 13], 1);
    EXPECT_EQ(s->planes[0][14], 2);
    EXPECT_EQ(s->planes[2][41], 3);
    EXPECT_EQ(s->planes[0][42], 0);
    EXPECT_TRUE(same(registers(), preset_palettes[6]));
}

TEST_F(PictureLoop, SixthTileOverflowsAndSeventhStartsANewRow) {
    std::string bytes;
    for (char c = 1; c <= 7; ++c) bytes += tile(c);
    load(bytes);
    // The sixth tile at column 70: its columns 80..83 are columns 0..3 of the next line.
    EXPECT_EQ(s->planes[0][70], 6);
    EXPECT_EQ(s->planes[0][80 + 3], 6);
    EXPECT_EQ(s->planes[0][80 + 4], 1);
    // The seventh goes to column 0, 128 lines down.
    EXPECT_EQ(state.x0, 0);
    EXPECT_EQ(state.y0, 128);
    EXPECT_EQ(s->planes[1][128 * 80], 7);
    EXPECT_EQ(s->planes[1][255 * 80 + 13], 7);
}

TEST_F(PictureLoop, StrayBytesBetweenHeaderPicturesAreSkippedSilently) {
    settings.show_info = 1;
    std::string first = zrv_header(0, 0, 0, 1, 1) + zrv_literals("abcd");
    std::string second = zrv_header(0, 1, 0, 1, 1) + zrv_literals("efgh");
    std::string out = load(first + "\x01\x02\x03\x04\x05" + second);
    std::string one = info(text_type_zrv, 8, 1);
    EXPECT_EQ(out, one + one);
    EXPECT_EQ(s->planes[0][1], 'e');
    EXPECT_EQ(input.bytes_left, 0);
}

TEST_F(PictureLoop, AfterATileEveryPictureIsInPresetSixAndTilesFollowOn) {
    settings.preset_number = 0;
    std::string header_picture = zrv_header(2, 20, 100, 1, 1, std::string(48, 9)) + zrv_literals("wxyz");
    load(tile('\x05') + header_picture + tile('\x06'));
    EXPECT_EQ(s->planes[0][100 * 80 + 20], 'w');      // drawn at its own placement
    EXPECT_EQ(state.x0, 34);                          // the tile after it: x0 + 14, on its y0
    EXPECT_EQ(state.y0, 100);
    EXPECT_EQ(s->planes[0][100 * 80 + 34], 6);
    EXPECT_TRUE(same(registers(), preset_palettes[6]));
}

TEST_F(PictureLoop, ZeroByteFileMakesOnePassThatDrawsNothing) {
    settings.show_info = 1;
    std::string out = load("");
    EXPECT_EQ(out, info(text_type_raw, 112, 128));
    EXPECT_TRUE(same(registers(), preset_palettes[6]));
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 32000; ++i) ASSERT_EQ(s->planes[p][i], 0);
}

TEST_F(PictureLoop, HeaderCutShortIsStillTakenIn) {
    settings.show_info = 1;
    std::string out = load(std::string("zrv\0\0\0\x02\0\x05", 9));  // palette flag 2, x0 cut short
    EXPECT_EQ(state.image_type, kImageZrvPalette);
    EXPECT_EQ(state.x0, 5);
    EXPECT_EQ(state.width, 0);
    EXPECT_EQ(input.bytes_left, 9 - 68);
    EXPECT_EQ(out, info(text_type_zrv_palette, 0, 0));
}

TEST_F(PictureLoop, BetaPictureInTheChosenPreset) {
    settings.preset_number = 3;
    settings.show_info = 1;
    std::string out = load(beta_header(2, 1, 2, 1) + "ABCDEFGH");
    EXPECT_EQ(out, info(text_type_beta, 16, 1));
    EXPECT_EQ(s->planes[0][82], 'A');
    EXPECT_EQ(s->planes[3][83], 'H');
    EXPECT_TRUE(same(registers(), preset_palettes[3]));
}

TEST_F(PictureLoop, ToneDimsTheRegistersButNotTheRememberedPalette) {
    settings.tone = 50;
    load(zrv_header(2, 0, 0, 1, 1, std::string(48, 15)) + zrv_literals("abcd"));
    EXPECT_EQ(s->palette[0][0], 7);
    EXPECT_EQ(state.palette.rgb[0], 15);
}

TEST_F(PictureLoop, EveryFileStartsTilesAtColumnZero) {
    load(tile('\x01') + tile('\x02'));
    load(tile('\x03'));
    EXPECT_EQ(state.x0, 0);
    EXPECT_EQ(s->planes[0][0], 3);
}

TEST_F(PictureLoop, WidthInPixelsIsSixteenBitArithmetic) {
    settings.show_info = 1;
    std::string out = load(zrv_header(0, 0, 0, 5000, 3));
    EXPECT_EQ(out, info(text_type_zrv, static_cast<int16_t>(5000 * 8), 3));
}

}  // namespace
