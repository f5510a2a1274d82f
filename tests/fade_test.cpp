// The closing fade, watched through the vertical-sync seam.
#include "palette/output.h"
#include "palette/presets.h"
#include "pc98/vsync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Registers = std::vector<uint8_t>;

// What the recorder saw: the registers at each wait (the previous step's level by then).
ScreenDevice* g_screen = nullptr;
std::vector<Registers> g_at_wait;

Registers registers(const ScreenDevice& s) {
    return Registers(&s.palette[0][0], &s.palette[0][0] + kPaletteBytes);
}

void record_wait() { g_at_wait.push_back(registers(*g_screen)); }

// The palette at a level, computed here in plain int arithmetic.
Registers at_level(const Palette& p, int level) {
    Registers r(kPaletteBytes);
    for (int i = 0; i < kPaletteBytes; ++i) r[i] = static_cast<uint8_t>(p.rgb[i] * level / 100);
    return r;
}

const Registers kSentinel(kPaletteBytes, 0xEE);

class Fade : public ::testing::Test {
protected:
    void SetUp() override {
        screen_power_on(*s);
        g_screen = s.get();
        saved = vsync_waiter;
        vsync_waiter = record_wait;
        // Distinct values up to 255, so each level shows as a different palette.
        for (int i = 0; i < kPaletteBytes; ++i) state.palette.rgb[i] = static_cast<uint8_t>(255 - i * 5);
        reset();
    }
    void TearDown() override {
        vsync_waiter = saved;
        g_screen = nullptr;
    }
    // Registers back to the sentinel, no waits seen.
    void reset() {
        memset(s->palette, 0xEE, sizeof s->palette);
        g_at_wait.clear();
    }
    void fade(int16_t tone, int16_t fade_tone) {
        settings.tone = tone;
        settings.fade_tone = fade_tone;
        palette_fade(settings, state, *s);
    }
    void (*saved)() = nullptr;
    std::unique_ptr<ScreenDevice> s = std::make_unique<ScreenDevice>();
    Settings settings;
    LoadState state;
};

struct FadeCase {
    int16_t tone, fade_tone;
    int first, last, steps;  // levels written: first, first +- 5, ..., last
};

const FadeCase kFadeTable[] = {
    {.tone = 100, .fade_tone = 0, .first = 100, .last = 5, .steps = 20},
    {.tone = 100, .fade_tone = 50, .first = 100, .last = 55, .steps = 10},
    {.tone = 100, .fade_tone = 3, .first = 100, .last = 5, .steps = 20},
    {.tone = 100, .fade_tone = 98, .first = 100, .last = 100, .steps = 1},
    {.tone = 0, .fade_tone = 100, .first = 0, .last = 95, .steps = 20},
    {.tone = 50, .fade_tone = 100, .first = 50, .last = 95, .steps = 10},
    {.tone = 50, .fade_tone = 30, .first = 50, .last = 35, .steps = 4},
    {.tone = 1, .fade_tone = 100, .first = 1, .last = 96, .steps = 20},
};

TEST_F(Fade, WritesEachLevelRightAfterItsWait) {
    for (const FadeCase& c : kFadeTable) {
        SCOPED_TRACE(testing::Message() << "T " << c.tone << " K " << c.fade_tone);
        reset();
        fade(c.tone, c.fade_tone);
        ASSERT_EQ(static_cast<int>(g_at_wait.size()), c.steps);
        const int step = c.tone > c.fade_tone ? -5 : 5;
        EXPECT_EQ(g_at_wait[0], kSentinel);  // nothing is written before the first wait
        for (int i = 1; i < c.steps; ++i)
            EXPECT_EQ(g_at_wait[i], at_level(state.palette, c.first + (i - 1) * step)) << "wait " << i;
        EXPECT_EQ(registers(*s), at_level(state.palette, c.last));
        EXPECT_EQ(c.first + (c.steps - 1) * step, c.last);
    }
}

TEST_F(Fade, SameToneAndTargetNeitherWaitsNorWrites) {
    for (int16_t tone : {0, 50, 100}) {
        reset();
        fade(tone, tone);
        EXPECT_TRUE(g_at_wait.empty()) << tone;
        EXPECT_EQ(registers(*s), kSentinel) << tone;
    }
}

TEST_F(Fade, PaletteOffStillWaitsEveryStepButWritesNothing) {
    settings.palette_off = -1;
    fade(100, 0);
    EXPECT_EQ(g_at_wait.size(), 20u);
    for (const Registers& r : g_at_wait) EXPECT_EQ(r, kSentinel);
    EXPECT_EQ(registers(*s), kSentinel);
}

TEST_F(Fade, NoPictureRecognisedFadesAnAllZeroPalette) {
    state.palette = {};
    fade(100, 50);
    ASSERT_EQ(g_at_wait.size(), 10u);
    const Registers black(kPaletteBytes, 0);
    for (size_t i = 1; i < g_at_wait.size(); ++i) EXPECT_EQ(g_at_wait[i], black);
    EXPECT_EQ(registers(*s), black);
}

TEST_F(Fade, PresetFadedUpEndsAtNinetyFiveAndDownOnBlack) {
    state.palette = preset_palettes[6];
    fade(0, 100);
    EXPECT_EQ(s->palette[15][0], 14);  // white at level 95
    fade(100, 0);
    EXPECT_EQ(registers(*s), Registers(kPaletteBytes, 0));  // level 5 already black
}

}  // namespace
