// pc98screen record: what the screen shows, as an animated GIF, until a signal, the
// idle or longest time, or the end of a command run beside it on the same device.
#pragma once

#include "screen_record/screen_recorder.h"

#include "base/status.h"
#include "pc98/screen.h"

#include <cstdint>
#include <string>
#include <vector>

struct RecordRequest {
    std::string out;                   // the GIF
    RecordOptions options;
    int64_t idle_frames = 0;           // end after this many display frames without a change; 0: never
    int64_t max_frames = 0;            // end after this many display frames; 0: never
    std::vector<std::string> command;  // run beside the recording, which ends with it; empty: none
    std::string device_path;           // the device, for the command's PC98_SCREEN
};

struct RecordResult {
    Status recorded;        // the GIF in place, or why not
    Status started;         // the command started, or why not
    int command_code = 0;   // its exit code (128 + the signal that ended it)
    std::string device_lost;  // how the device ended the recording early (cut short, removed or replaced), or empty
};

// Records the device, looking at it once a display frame halfway down the visible lines
// (after the blanking interval in which the loader writes its palettes). SIGINT, SIGTERM
// and SIGHUP end the recording with a whole file; with a command they go to it as well,
// and the recording waits for its end. A device cut short, removed or replaced ends the
// recording there, with a whole file of what it showed until then.
RecordResult record_screen(const ScreenDevice& s, const RecordRequest& request);
