// The recording's frame times on sequences of states as the recorder sees them: each
// sequence played through the timing as the recorder does (a state that shows what the
// frame before the open one shows passed as such), then the animation it makes checked
// against the machine's times. Every delay is one players honour (2 cs, or 1 with every
// frame), each frame begins within a display frame of its state, the animation ends within
// one of the machine, the last state is the last frame, and no two frames in a row are
// the same state.
#include "screen_record/frame_timing.h"

#include "pc98/vsync.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kDisplayFrameCs = 10000.0 / kFramesPer100Seconds;

struct Sequence {
    const char* name;
    std::vector<int> begins;  // each state's first display frame, the first at 0
    std::vector<int> looks;   // what each state shows, as a number: equal numbers look the same
    int end;                  // the display frame the recording ends with (the last lasts through it)
    bool every_frame;
    int shortest;             // the shortest delay allowed
    int least_kept;           // states kept as frames, at least
};

// The frames the timing makes: which state each shows, and its delay.
struct Made {
    std::vector<size_t> states;
    std::vector<int> delays;
};

Made play(const Sequence& c) {
    FrameTiming timing;
    timing_start(timing, c.every_frame);
    Made made{{0}, {}};
    for (size_t i = 1; i < c.begins.size(); ++i) {
        const bool as_written = made.states.size() >= 2 && c.looks[i] == c.looks[made.states[made.states.size() - 2]];
        const FrameDecision d = timing_next(timing, c.begins[i], as_written);
        switch (d.step) {
        case FrameStep::kEnd:
            made.delays.push_back(d.delay);
            made.states.push_back(i);
            break;
        case FrameStep::kReplace: made.states.back() = i; break;
        case FrameStep::kResume:
            made.states.pop_back();
            made.delays.pop_back();
            break;
        }
    }
    made.delays.push_back(timing_end(timing, c.end + 1));
    return made;
}

// A state every `step` display frames, `count` of them, all different, the last lasting `last`.
Sequence steady(const char* name, int step, int count, int last, bool every_frame) {
    Sequence s{.name = name, .begins = {}, .looks = {}, .end = 0, .every_frame = every_frame,
               .shortest = every_frame ? 1 : 2, .least_kept = 0};
    for (int i = 0; i < count; ++i) s.begins.push_back(i * step), s.looks.push_back(i);
    s.end = (count - 1) * step + last - 1;
    s.least_kept = every_frame || step >= 2 ? count : count * 3 / 4;
    return s;
}

class FrameTimingCases : public testing::TestWithParam<Sequence> {};

TEST_P(FrameTimingCases, HonouredDelaysWithinADisplayFrame) {
    const Sequence& c = GetParam();
    const Made made = play(c);
    ASSERT_EQ(made.states.size(), made.delays.size());
    EXPECT_EQ(made.states.back(), c.begins.size() - 1) << "the last state is the last frame";
    EXPECT_GE(static_cast<int>(made.states.size()), c.least_kept);
    int begin = 0;
    for (size_t f = 0; f < made.states.size(); ++f) {
        const size_t state = made.states[f];
        EXPECT_GE(made.delays[f], c.shortest) << "frame " << f;
        EXPECT_LE(std::abs(begin - c.begins[state] * kDisplayFrameCs), kDisplayFrameCs) << "frame " << f << ", state " << state;
        if (f > 0) {
            EXPECT_GT(state, made.states[f - 1]);
            EXPECT_NE(c.looks[state], c.looks[made.states[f - 1]]) << "frame " << f << " repeats the one before";
        }
        begin += made.delays[f];
    }
    EXPECT_LE(std::abs(begin - (c.end + 1) * kDisplayFrameCs), kDisplayFrameCs) << "the end";
}

// Two states of a display frame each between longer ones, with and without the second
// showing what the first showed before (a flicker).
Sequence flicker(const char* name, bool back) {
    return {.name = name, .begins = {0, 20, 21, 22, 40}, .looks = {0, 1, 2, back ? 1 : 3, 4}, .end = 45,
            .every_frame = false, .shortest = 2, .least_kept = back ? 3 : 4};
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FrameTimingCases,
    testing::Values(steady("a fade of a step every display frame", 1, 20, 1, false),
                    steady("a fade whose last step lasts", 1, 20, 30, false),
                    steady("a fade with every frame", 1, 20, 1, true),
                    steady("a state every two display frames", 2, 30, 2, false),
                    steady("a long run of a state every display frame", 1, 500, 1, false),
                    flicker("a flicker back to the state before", true),
                    flicker("two quick states", false),
                    Sequence{.name = "irregular steps", .begins = {0, 1, 3, 4, 5, 8, 9, 11, 12, 13, 14, 20, 21},
                             .looks = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, .end = 21, .every_frame = false,
                             .shortest = 2, .least_kept = 8},
                    Sequence{.name = "one state", .begins = {0}, .looks = {0}, .end = 0, .every_frame = false,
                             .shortest = 2, .least_kept = 1}),
    RowName());

// With every frame the delays carry their rounding: a fade of 20 steps lasts its 20 display frames.
TEST(FrameTiming, EveryFrameCarriesTheRounding) {
    const Made made = play(steady("fade", 1, 20, 1, true));
    int total = 0;
    for (const int d : made.delays) total += d;
    EXPECT_EQ(made.states.size(), 20u);
    EXPECT_EQ(total, frames_to_centiseconds(20));
}

}  // namespace
