// A recording of what the screen device shows, as an animated GIF: looked at once a display
// frame (56.42 Hz), a frame of the GIF each time what is shown changes (planes, palette
// registers, the graphics display switched on or off, and the text layer when it is
// drawn), each with the exact colours shown in a table of its own, only the rectangle
// that changed stored, and its delay its real duration: display frames turned into
// hundredths of a second with the rounding carried on, so that a 20-step fade lasts its
// 354 ms. A state shown longer than the longest pause (a key wait) is cut to it.
//
// Looking costs a compare; a state that differs is copied and handed to a thread of the
// recorder's own that draws it and writes the GIF, so that drawing and compressing never
// make the looking late. The file is written under a temporary name and renamed into
// place at the end.
#pragma once

#include "screen_record/gif_animation.h"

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

struct RecordOptions {
    PixelShape shape = PS_SQUARE;
    int scale = 1;                    // each pixel this many times across and down
    const GlyphFont* text = nullptr;  // the text layer in these glyphs (cursor and blinking lit); nullptr: none
    int64_t max_pause_frames = 113;   // the longest a frame lasts, in display frames (2 s)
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
    Status write_pending(int64_t until_frame);
    void stop_writer(int64_t last_frame);

    RecordOptions options_;
    PendingFile file_;
    GifAnimation gif_;
    std::unique_ptr<ScreenDevice> last_;  // the device as last looked at
    bool looked_ = false;

    // Between the looking and the writing thread.
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<Seen> queue_;
    std::vector<std::unique_ptr<ScreenDevice>> spare_;
    Status written_ = succeeded();
    std::thread writer_;

    // The writing thread's own: what the GIF shows, and the frame not yet written.
    IndexedImage shown_;                               // in the recording's shape at scale 1
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  // the open frame's rectangle in shown_, right and bottom excluded
    int64_t open_since_ = 0;                           // the display frame it began in
    int frames_ = 0;                                   // frames begun
    int64_t shown_frames_ = 0;                         // display frames of the frames written, pauses cut
    int64_t written_cs_ = 0;                           // their delays, in hundredths of a second
};
