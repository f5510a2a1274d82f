// The closing fade: the palettes it hands over, one a step, and what they do to the
// registers when each is written as the loader writes it.
#include "palette/output.h"
#include "palette/presets.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Registers = std::vector<uint8_t>;

Registers registers(const ScreenDevice& s) {
    return Registers(&s.palette[0][0], &s.palette[0][0] + kPaletteBytes);
}

Registers bytes_of(const Palette& p) { return Registers(p.rgb, p.rgb + kPaletteBytes); }

// The palette at a level, computed here in plain int arithmetic.
Registers at_level(const Palette& p, int level) {
    Registers r(kPaletteBytes);
    for (int i = 0; i < kPaletteBytes; ++i) r[i] = static_cast<uint8_t>(p.rgb[i] * level / 100);
    return r;
}

const Registers kSentinel(kPaletteBytes, 0xEE);

// A fade shown on a screen as the loader shows it: each step's palette through
// palette_output, with the registers as they stood before each step noted.
class Fade : public ::testing::Test {
protected:
    void SetUp() override {
        screen_power_on(*s);
        // Distinct values up to 255, so each level shows as a different palette.
        for (int i = 0; i < kPaletteBytes; ++i) palette.rgb[i] = static_cast<uint8_t>(255 - i * 5);
        reset();
    }
    // Registers back to the sentinel, no steps seen.
    void reset() {
        memset(s->palette, 0xEE, sizeof s->palette);
        steps.clear();
        before_step.clear();
    }
    static void show(void* context, const Palette& step) {
        auto& f = *static_cast<Fade*>(context);
        f.before_step.push_back(registers(*f.s));
        f.steps.push_back(bytes_of(step));
        palette_output(f.settings, *f.s, step);
    }
    void fade(int16_t tone, int16_t fade_tone) {
        settings.tone = tone;
        settings.fade_tone = fade_tone;
        palette_fade(settings, palette, show, this);
    }
    std::unique_ptr<ScreenDevice> s = std::make_unique<ScreenDevice>();
    Settings settings;
    Palette palette{};
    std::vector<Registers> steps;        // the palettes handed over
    std::vector<Registers> before_step;  // the registers as each step began
};

struct FadeCase {
    const char* name;
    int16_t tone, fade_tone;
    int first, last, steps;  // levels handed over: first, first +- 5, ..., last
};

const FadeCase kFadeTable[] = {
    {.name = "down_to_0", .tone = 100, .fade_tone = 0, .first = 100, .last = 5, .steps = 20},
    {.name = "down_to_50", .tone = 100, .fade_tone = 50, .first = 100, .last = 55, .steps = 10},
    {.name = "down_to_3_stops_at_5", .tone = 100, .fade_tone = 3, .first = 100, .last = 5, .steps = 20},
    {.name = "down_to_98_one_step", .tone = 100, .fade_tone = 98, .first = 100, .last = 100, .steps = 1},
    {.name = "up_from_0", .tone = 0, .fade_tone = 100, .first = 0, .last = 95, .steps = 20},
    {.name = "up_from_50", .tone = 50, .fade_tone = 100, .first = 50, .last = 95, .steps = 10},
    {.name = "down_from_50_to_30", .tone = 50, .fade_tone = 30, .first = 50, .last = 35, .steps = 4},
    {.name = "up_from_1", .tone = 1, .fade_tone = 100, .first = 1, .last = 96, .steps = 20},
};

class FadeLevels : public Fade, public testing::WithParamInterface<FadeCase> {};

TEST_P(FadeLevels, HandsOverEachLevelInTurnTheLastStaysInTheRegisters) {
    const FadeCase& c = GetParam();
    fade(c.tone, c.fade_tone);
    ASSERT_EQ(static_cast<int>(steps.size()), c.steps);
    const int step = c.tone > c.fade_tone ? -5 : 5;
    EXPECT_EQ(before_step[0], kSentinel);  // nothing is written before the first step
    for (int i = 0; i < c.steps; ++i) {
        EXPECT_EQ(steps[i], at_level(palette, c.first + i * step)) << "step " << i;
        if (i > 0) {
            EXPECT_EQ(before_step[i], steps[i - 1]) << "step " << i;  // each one written in turn
        }
    }
    EXPECT_EQ(registers(*s), at_level(palette, c.last));
    EXPECT_EQ(c.first + (c.steps - 1) * step, c.last);
}

INSTANTIATE_TEST_SUITE_P(Table, FadeLevels, testing::ValuesIn(kFadeTable),
                         RowName());

TEST_F(Fade, SameToneAndTargetHandsOverNothing) {
    for (int16_t tone : {0, 50, 100}) {
        reset();
        fade(tone, tone);
        EXPECT_TRUE(steps.empty()) << tone;
        EXPECT_EQ(registers(*s), kSentinel) << tone;
    }
}

TEST_F(Fade, PaletteOffStillHasEveryStepButWritesNothing) {
    settings.palette_off = -1;
    fade(100, 0);
    EXPECT_EQ(steps.size(), 20u);
    EXPECT_EQ(registers(*s), kSentinel);
}

TEST_F(Fade, NoPictureRecognisedFadesAnAllZeroPalette) {
    palette = {};
    fade(100, 50);
    ASSERT_EQ(steps.size(), 10u);
    const Registers black(kPaletteBytes, 0);
    for (const Registers& r : steps) EXPECT_EQ(r, black);
    EXPECT_EQ(registers(*s), black);
}

TEST_F(Fade, PresetFadedUpEndsAtNinetyFiveAndDownOnBlack) {
    palette = preset_palettes[6];
    fade(0, 100);
    EXPECT_EQ(s->palette[15][0], 14);  // white at level 95
    fade(100, 0);
    EXPECT_EQ(registers(*s), Registers(kPaletteBytes, 0));  // level 5 already black
}

}  // namespace
