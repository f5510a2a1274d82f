// A recording of what the screen device shows, as an animated GIF or WebP: looked at once a display
// frame (56.42 Hz), a frame of the GIF each time what is shown changes (planes, palette
// registers, the graphics display switched on or off, and the text layer when it is
// drawn), in its exact colours, only the rectangle that changed stored. Its frames begin
// and end as frame_timing.h places them: every delay one that players honour, each frame
// and the end within a display frame of the machine's, so that a 20-step fade lasts its
// 354 ms; or with every_frame one frame a state. A WebP has a frame for every state, each
// beginning at its moment in milliseconds. A state shown longer than the longest pause (a
// key wait) is cut to it.
//
// Looking costs a compare; a state that differs is copied and handed to a thread of the
// recorder's own that draws it and writes the GIF, so that drawing and compressing never
// make the looking late. The file is written under a temporary name and renamed into
// place at the end.
#pragma once

#include "screen_record/frame_timing.h"
#include "screen_record/gif_animation.h"
#include "screen_record/webp_animation.h"

#include "base/status.h"
#include "host/file_replace.h"
#include "pc98/screen.h"
#include "render/glyph_font.h"
#include "render/indexed_image.h"
#include "render/pixel_shape.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class RecordFormat { kGif, kWebp };

struct RecordOptions {
    PixelShape shape = PS_SQUARE;
    int scale = 1;                    // each pixel this many times across and down
    const GlyphFont* text = nullptr;  // the text layer in these glyphs (cursor and blinking lit); nullptr: none
    int64_t max_pause_frames = 113;   // the longest a frame lasts, in display frames (2 s)
    bool every_frame = false;         // a frame for each state, delays of 1 cs among them
    RecordFormat format = RecordFormat::kGif;
};

class ScreenRecorder {
public:
    ScreenRecorder();
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Starts a recording that ends as the file `path`.
    Status start(const std::string& path, const RecordOptions& options);
    bool recording() const { return file_.fd >= 0; }
    // The temporary file beside the output; empty for an output written in place.
    const std::string& temp_path() const { return file_.temp; }

    // Looks at the device as shown in display frame `frame` (later than the one before):
    // true when what it holds for the recording differs from the last look, or on the first.
    bool sample(const ScreenDevice& s, int64_t frame);

    // Ends the recording with display frame `last_frame`, up to which the state shown
    // last lasts, and puts the file in place; the reason when the GIF could not be written.
    Status finish(int64_t last_frame);
    // Ends it without a file.
    void abandon();

private:
    // A state the device showed, from a display frame on; nullptr screen: the end.
    struct Seen {
        std::unique_ptr<ScreenDevice> screen;
        int64_t frame;
    };
    void write_frames();
    void take(const ScreenDevice& s, int64_t frame);
    Status next_state(IndexedImage&& next, int64_t frame);
    Status end_open(int delay);
    Status end(int64_t last_frame);
    void stop_writer(int64_t last_frame);

    RecordOptions options_;
    PendingFile file_;
    GifAnimation gif_;
    WebpAnimation webp_;
    std::unique_ptr<ScreenDevice> last_;  // the device as last looked at
    bool looked_ = false;

    // Between the looking and the writing thread.
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Seen> queue_;
    std::vector<std::unique_ptr<ScreenDevice>> spare_;
    Status written_ = succeeded();
    std::thread writer_;

    // The writing thread's own: what the GIF shows, and the frame still open.
    IndexedImage shown_;       // what the frames added show, in the recording's shape at scale 1
    IndexedImage open_;        // the open frame's picture
    bool open_added_ = false;  // it is the frame added last, taken up again
    bool started_ = false;     // a state has been seen
    FrameTiming timing_;
    int64_t latest_since_ = 0;  // the display frame the latest state began in
    int64_t latest_at_ = 0;     // where it begins in the recording, in display frames, pauses cut
};
