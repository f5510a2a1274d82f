// Preset table, tone scaling, palette output and the .RGB palette file.
#include "palette/output.h"
#include "palette/presets.h"
#include "host/palette_file.h"
#include "palette/tone.h"
#include "support/capture.h"
#include "support/child.h"
#include "support/process.h"
#include "support/row_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The preset table as printed: one row per entry, presets 0..6 left to right, cells RGB.
const char* const kPresetRows[16] = {
    "000 000 000 000 000 000 000", "FDB FDB FDB FFF FFF FFF FDB", "FB9 FB9 FB9 FFC EEF FDB F0F",
    "B76 B76 B76 FE9 CCF FB8 844", "EA7 EA7 EA7 EC6 99F F95 FB9", "384 384 384 DA5 66F E74 866",
    "BBB BBB A07 547 547 547 A99", "877 877 877 86A 86A 86A 0A3", "48F 006 006 98B 98B 98B BCF",
    "74C 74C 74C CBE CBE CBE 76F", "E19 E19 E19 7C7 7C7 7C7 F39", "FAB FAB FAB 435 435 435 F9A",
    "7D1 7D1 7D1 321 321 321 D98", "9AF 9AF 9AF 763 763 763 D84", "FF6 FF6 FF6 542 542 542 FE6",
    "FFF FFF FFF FFF FFF FFF FFF",
};

int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

TEST(PresetPalettes, MatchTheTableCellByCell) {
    for (int entry = 0; entry < 16; ++entry) {
        std::istringstream row(kPresetRows[entry]);
        std::string cell;
        for (int preset = 0; preset < kPresetCount; ++preset) {
            ASSERT_TRUE(row >> cell);
            const uint8_t* rgb = &preset_palettes[preset].rgb[3 * entry];
            SCOPED_TRACE("preset " + std::to_string(preset) + " entry " + std::to_string(entry));
            EXPECT_EQ(rgb[0], hex_digit(cell[0]));  // red
            EXPECT_EQ(rgb[1], hex_digit(cell[1]));  // green
            EXPECT_EQ(rgb[2], hex_digit(cell[2]));  // blue
        }
    }
}

// A palette whose 48 bytes are all different, up to 235.
Palette ramp_palette() {
    Palette p;
    for (int i = 0; i < kPaletteBytes; ++i) p.rgb[i] = static_cast<uint8_t>(i * 5);
    return p;
}

TEST(ScaleTone, EveryByteIsTheWholePartOfValueTimesTone) {
    const Palette source = ramp_palette();
    for (int16_t tone : {0, 5, 50, 95, 99, 100}) {
        Palette scaled = palette_scale_tone(source, tone);
        for (int i = 0; i < kPaletteBytes; ++i)
            EXPECT_EQ(scaled.rgb[i], source.rgb[i] * tone / 100) << "tone " << tone << " byte " << i;
    }
    EXPECT_EQ(source.rgb[47], 235);  // the source stays as it was
}

struct ToneCase {
    const char* name;
    uint8_t value;
    int16_t tone;
    uint8_t expected;
};

class ScaleToneValues : public testing::TestWithParam<ToneCase> {};

TEST_P(ScaleToneValues, GiveTheNamedByte) {
    const ToneCase& c = GetParam();
    Palette p{};
    p.rgb[3 * 9 + 1] = c.value;
    Palette scaled = palette_scale_tone(p, c.tone);
    EXPECT_EQ(scaled.rgb[3 * 9 + 1], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Named, ScaleToneValues,
    testing::Values(
        ToneCase{.name = "15 at 50 is 7", .value = 15, .tone = 50, .expected = 7},
        ToneCase{.name = "13 at 50 is 6", .value = 13, .tone = 50, .expected = 6},
        ToneCase{.name = "1 at 50 is 0", .value = 1, .tone = 50, .expected = 0},
        ToneCase{.name = "15 at 95 is 14", .value = 15, .tone = 95, .expected = 14},
        ToneCase{.name = "15 at 100 is 15", .value = 15, .tone = 100, .expected = 15},
        ToneCase{.name = "15 at 0 is 0", .value = 15, .tone = 0, .expected = 0},
        ToneCase{.name = "15 at 6 is 0", .value = 15, .tone = 6, .expected = 0},
        ToneCase{.name = "15 at 7 is 1", .value = 15, .tone = 7, .expected = 1},
        ToneCase{.name = "200 at 50 is 100", .value = 200, .tone = 50, .expected = 100},
        ToneCase{.name = "255 at 100 is 255", .value = 255, .tone = 100, .expected = 255},
        ToneCase{.name = "255 at 95 is 242", .value = 255, .tone = 95, .expected = 242},
        ToneCase{.name = "255 at 0 is 0", .value = 255, .tone = 0, .expected = 0}),
    RowName());

TEST(ScaleTone, ToneZeroBlacksOutAndToneHundredKeepsEveryPreset) {
    const Palette black{};
    for (const Palette& preset : preset_palettes) {
        Palette off = palette_scale_tone(preset, 0);
        Palette full = palette_scale_tone(preset, 100);
        EXPECT_EQ(0, memcmp(off.rgb, black.rgb, kPaletteBytes));
        EXPECT_EQ(0, memcmp(full.rgb, preset.rgb, kPaletteBytes));
    }
}

class PaletteOutput : public ::testing::Test {
protected:
    void SetUp() override {
        screen_power_on(*s);
        memset(s->palette, 0xEE, sizeof s->palette);
    }
    std::unique_ptr<ScreenDevice> s = std::make_unique<ScreenDevice>();
};

TEST_F(PaletteOutput, WritesAllSixteenEntriesRawInRgbOrder) {
    Settings settings;
    Palette p = ramp_palette();  // values above 15 go to the registers unchanged
    palette_output(settings, *s, p);
    EXPECT_EQ(0, memcmp(s->palette, p.rgb, kPaletteBytes));
}

TEST_F(PaletteOutput, PaletteOffTouchesNoRegister) {
    Settings settings;
    settings.palette_off = -1;
    palette_output(settings, *s, preset_palettes[2]);
    for (auto& entry : s->palette)
        for (uint8_t value : entry) EXPECT_EQ(value, 0xEE);
}

class PaletteFile : public ::testing::Test {
protected:
    TempDir dir;
    const Palette palette = ramp_palette();
};

TEST_F(PaletteFile, HoldsExactlyTheFortyEightBytes) {
    std::string path = dir.file("PIC.RGB");
    write_file(path, std::string(300, 'x'));  // an older, longer file is cut
    EXPECT_TRUE(palette_file_write(palette, path.c_str()).ok());
    EXPECT_EQ(read_file(path), std::string(reinterpret_cast<const char*>(palette.rgb), kPaletteBytes));
}

TEST_F(PaletteFile, UncreatablePathsFailSilently) {
    mkdir(dir.file("sub").c_str(), 0755);
    const std::string paths[] = {dir.file("missing/PIC.RGB"), dir.file("sub")};
    for (const std::string& path : paths) {
        const CapturedStream out(1), err(2);
        EXPECT_FALSE(palette_file_write(palette, path.c_str()).ok()) << path;
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(err.text(), "");
    }
    EXPECT_FALSE(file_exists(dir.file("missing")));
}

TEST_F(PaletteFile, ReadOnlyDirectoryFailsLeavingNoFile) {
    chmod(dir.path.c_str(), 0755);
    std::string ro = dir.file("ro");
    mkdir(ro.c_str(), 0555);
    std::string path = ro + "/PIC.RGB";
    // Root ignores permissions: write as an ordinary user.
    EXPECT_EQ(run_in_child([&] { (void)palette_file_write(palette, path.c_str()); }, {.unprivileged = true}), 0);
    EXPECT_FALSE(file_exists(path));
}

}  // namespace
