// The recording's frame times: each state at its begin rounded, merged where that leaves a
// frame shorter than players honour.
#include "screen_record/frame_timing.h"

#include "pc98/vsync.h"

#include <algorithm>

namespace {

// The shortest delay every player shows as it is.
constexpr int64_t kShortestHonoured = 2;

}  // namespace

int64_t frames_to_centiseconds(int64_t frames) {
    return (frames * 10000 + kFramesPer100Seconds / 2) / kFramesPer100Seconds;
}

int64_t frames_to_milliseconds(int64_t frames) {
    return (frames * 100000 + kFramesPer100Seconds / 2) / kFramesPer100Seconds;
}

void timing_start(FrameTiming& t, bool every_frame) { t = {.every_frame = every_frame}; }

FrameDecision timing_next(FrameTiming& t, int64_t begin_frames, bool as_written) {
    const int64_t begin = frames_to_centiseconds(begin_frames);
    if (t.every_frame || begin - t.open_begin_cs >= kShortestHonoured) {
        const int delay = static_cast<int>(std::min<int64_t>(begin - t.open_begin_cs, 65535));
        t.written_begin_cs = t.open_begin_cs;
        t.open_begin_cs += delay;
        t.resumable = true;
        return {FrameStep::kEnd, delay};
    }
    if (as_written && t.resumable) {
        t.open_begin_cs = t.written_begin_cs;
        t.resumable = false;
        return {FrameStep::kResume, 0};
    }
    return {FrameStep::kReplace, 0};
}

int timing_end(const FrameTiming& t, int64_t end_frames) {
    const int64_t shortest = t.every_frame ? 1 : kShortestHonoured;
    return static_cast<int>(std::clamp<int64_t>(frames_to_centiseconds(end_frames) - t.open_begin_cs, shortest, 65535));
}
