// The blanking intervals of the 400-line display, counted in frames.
#include "pc98/vsync.h"

int64_t vsync_wait_end(VsyncWaits& waits, int64_t now_ns) {
    int64_t frame = now_ns / kFrameNs;
    const bool blanking = now_ns % kFrameNs >= kBlankStartNs;
    if (blanking && frame != waits.last_served_frame) {
        waits.last_served_frame = frame;
        return now_ns;
    }
    if (blanking) ++frame;
    waits.last_served_frame = frame;
    return frame * kFrameNs + kBlankStartNs;
}
