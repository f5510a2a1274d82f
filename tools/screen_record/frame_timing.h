// When a recording's frames begin and how long each lasts, in hundredths of a second.
//
// The machine shows a new state at most once a display frame (17.72 ms); players honour a
// GIF delay of 2 cs or more (Chromium, Firefox and WebKit show 0 and 1 cs as 10 cs). So each
// state is placed at its begin rounded to a hundredth, and where that falls only 1 cs after
// the frame still open, the two are merged:
//   - the new state takes the open frame's place, beginning at most 1.5 cs early (the open
//     one is never seen: it lasted a display frame);
//   - unless the new state is what the frame before the open one shows (the open one
//     flickered for a moment): then the open one is dropped and that frame lasts on.
// Every frame then lasts at least 2 cs, each begins within 1.5 cs of the machine, and the
// end (rounded, raised to 2 cs after the last frame's begin) within 0.73 cs: each within
// one display frame. A fade of a step every display frame keeps four of every five
// steps, its last one always. With `every_frame` each state is a frame of its own, its
// delay the rounding carried on (some of 1 cs).
#pragma once

#include <cstdint>

// What becomes of the open frame when a new state begins.
enum class FrameStep {
    kEnd,        // it ends after `delay`; the new state is a frame of its own
    kReplace,    // the new state takes its place; nothing is written
    kResume,     // it is dropped, and the frame before it lasts on: it is the open one again
};

struct FrameDecision {
    FrameStep step;
    int delay;  // with kEnd: the open frame's delay, in hundredths of a second
};

struct FrameTiming {
    bool every_frame = false;
    int64_t open_begin_cs = 0;     // where the open frame begins in the animation
    int64_t written_begin_cs = 0;  // where the frame written before it begins
    bool resumable = false;        // that frame may be the open one again
};

// Hundredths of a second, and milliseconds, in a number of display frames, rounded.
int64_t frames_to_centiseconds(int64_t frames);
int64_t frames_to_milliseconds(int64_t frames);

// The first state, at the animation's start: the open frame.
void timing_start(FrameTiming& t, bool every_frame);
// A new state that begins `begin_frames` display frames into the recording (pauses cut),
// later than the one before; `as_written` when it shows what the frame before the open one
// shows.
FrameDecision timing_next(FrameTiming& t, int64_t begin_frames, bool as_written);
// The recording's end, `end_frames` into it: the open frame's delay.
int timing_end(const FrameTiming& t, int64_t end_frames);
