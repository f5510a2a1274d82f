// The screen's recording: looking at the device, and the writing thread that times the
// frames and writes the GIF (each the rectangle that changed) or the WebP.
#include "screen_record/screen_recorder.h"

#include "render/screen_picture.h"

#include <algorithm>
#include <cstring>

namespace {

// States waiting to be written, at most: beyond, looking waits for the writing.
constexpr size_t kMaxWaiting = 64;

// Whether the monitor shows the same of the two devices: visible planes, palette
// registers, the graphics display, and with the text layer the text screen as drawn.
bool shows_the_same(const ScreenDevice& a, const ScreenDevice& b, bool text) {
    for (int p = 0; p < kPlaneCount; ++p)
        if (std::memcmp(a.planes[p], b.planes[p], kPlaneVisibleBytes) != 0) return false;
    if (std::memcmp(a.palette, b.palette, sizeof a.palette) != 0 || a.graphics_on != b.graphics_on) return false;
    if (!text) return true;
    return a.text_hidden == b.text_hidden && a.text.cursor_row == b.text.cursor_row &&
           a.text.cursor_column == b.text.cursor_column && a.text.cursor_shown == b.text.cursor_shown &&
           a.text.function_keys_shown == b.text.function_keys_shown &&
           std::memcmp(a.text.cells, b.text.cells, sizeof a.text.cells) == 0;
}

// Each index's colour as 0xRRGGBB.
std::vector<uint32_t> packed_colours(const IndexedImage& image) {
    std::vector<uint32_t> packed(256);
    for (size_t n = 0; n < image.colors.size(); ++n)
        packed[n] = uint32_t{image.colors[n][0]} << 16 | uint32_t{image.colors[n][1]} << 8 | image.colors[n][2];
    return packed;
}

// The rectangle of the pixels whose colour differs between two pictures of the same size
// (left and top in, right and bottom out); empty when none does.
void changed_rectangle(const IndexedImage& was, const IndexedImage& now, int& left, int& top, int& right, int& bottom) {
    const std::vector<uint32_t> a_colour = packed_colours(was), b_colour = packed_colours(now);
    const bool same_colours = was.colors == now.colors;
    left = now.width, top = now.height, right = 0, bottom = 0;
    for (int y = 0; y < now.height; ++y) {
        const uint8_t* a = was.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(now.width);
        const uint8_t* b = now.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(now.width);
        if (same_colours && std::memcmp(a, b, static_cast<size_t>(now.width)) == 0) continue;
        int x0 = 0, x1 = now.width;
        while (x0 < x1 && a_colour[a[x0]] == b_colour[b[x0]]) ++x0;
        while (x1 > x0 && a_colour[a[x1 - 1]] == b_colour[b[x1 - 1]]) --x1;
        if (x0 == x1) continue;
        left = std::min(left, x0), right = std::max(right, x1);
        top = std::min(top, y), bottom = y + 1;
    }
}

bool same_picture(const IndexedImage& a, const IndexedImage& b) {
    int left = 0, top = 0, right = 0, bottom = 0;
    changed_rectangle(a, b, left, top, right, bottom);
    return right <= left;
}

// The frame that draws `now` over `was` (nothing yet when was is empty): the rectangle
// that changed, each pixel k x k times, the pixels whose colour stayed marked kept.
GifFrame frame_between(const IndexedImage& was, const IndexedImage& now, int k) {
    int left = 0, top = 0, right = now.width, bottom = now.height;
    const bool first = was.pixels.empty();
    if (!first) changed_rectangle(was, now, left, top, right, bottom);
    const std::vector<uint32_t> a_colour = packed_colours(was), b_colour = packed_colours(now);
    GifFrame frame;
    frame.left = left * k, frame.top = top * k;
    frame.width = (right - left) * k, frame.height = (bottom - top) * k;
    frame.colours = now.colors;
    const size_t size = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    frame.pixels.resize(size);
    if (!first) frame.kept.resize(size);
    uint8_t* to = frame.pixels.data();
    uint8_t* kept = frame.kept.data();
    for (int line = top; line < bottom; ++line) {
        const size_t row = static_cast<size_t>(line) * static_cast<size_t>(now.width);
        const uint8_t* from = now.pixels.data() + row;
        uint8_t* first_row = to;
        uint8_t* first_kept = kept;
        for (int x = left; x < right; ++x, to += k) {
            std::memset(to, from[x], static_cast<size_t>(k));
            if (!first) std::memset(kept, a_colour[was.pixels[row + x]] == b_colour[from[x]], static_cast<size_t>(k)), kept += k;
        }
        for (int again = 1; again < k; ++again, to += frame.width) std::memcpy(to, first_row, static_cast<size_t>(frame.width));
        if (!first)
            for (int again = 1; again < k; ++again, kept += frame.width) std::memcpy(kept, first_kept, static_cast<size_t>(frame.width));
    }
    return frame;
}

}  // namespace

ScreenRecorder::ScreenRecorder() : last_(std::make_unique<ScreenDevice>()) {}

ScreenRecorder::~ScreenRecorder() {
    if (recording()) abandon();
}

Status ScreenRecorder::start(const std::string& path, const RecordOptions& options) {
    options_ = options;
    looked_ = false;
    started_ = open_added_ = false;
    shown_ = open_ = {};
    written_ = succeeded();
    if (Status opened = pending_file_open(path, file_); !opened.ok()) return opened;
    const int width = kScreenWidth * options_.scale, height = shape_height(options_.shape) * options_.scale;
    const Status started =
        options_.format == RecordFormat::kWebp ? webp_.open(file_.fd, width, height) : gif_.open(file_.fd, width, height);
    if (!started.ok()) {
        pending_file_abandon(file_);
        return started;
    }
    writer_ = std::thread(&ScreenRecorder::write_frames, this);
    return started;
}

bool ScreenRecorder::sample(const ScreenDevice& s, int64_t frame) {
    if (looked_ && shows_the_same(s, *last_, options_.text != nullptr)) return false;
    looked_ = true;
    std::memcpy(last_.get(), &s, sizeof s);
    take(*last_, frame);
    return true;
}

void ScreenRecorder::take(const ScreenDevice& s, int64_t frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [&] { return queue_.size() < kMaxWaiting; });
    std::unique_ptr<ScreenDevice> copy;
    if (spare_.empty()) {
        copy = std::make_unique<ScreenDevice>();
    } else {
        copy = std::move(spare_.back());
        spare_.pop_back();
    }
    std::memcpy(copy.get(), &s, sizeof s);
    queue_.push_back({std::move(copy), frame});
    cond_.notify_all();
}

// The writing thread: each state drawn and handed to the frame timing, a frame written
// once its delay is known; the end writes the last one.
void ScreenRecorder::write_frames() {
    for (;;) {
        Seen seen;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cond_.wait(lock, [&] { return !queue_.empty(); });
            seen = std::move(queue_.front());
            queue_.pop_front();
            cond_.notify_all();
        }
        Status written = succeeded();
        const bool end = !seen.screen;
        if (end) {
            written = this->end(seen.frame);
        } else {
            const IndexedImage screen =
                screen_picture(*seen.screen, {.black_while_graphics_off = true, .text = options_.text, .blink = {}});
            {
                std::lock_guard<std::mutex> lock(mutex_);
                spare_.push_back(std::move(seen.screen));
            }
            written = next_state(shaped_picture(screen, options_.shape, 1), seen.frame);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (written_.ok()) written_ = written;
        if (end) return;
    }
}

Status ScreenRecorder::next_state(IndexedImage&& next, int64_t frame) {
    const bool webp = options_.format == RecordFormat::kWebp;
    if (!started_) {
        started_ = true;
        timing_start(timing_, options_.every_frame);
        latest_since_ = frame, latest_at_ = 0;
        open_ = std::move(next);
        return webp ? webp_.add_frame(open_, options_.scale, 0) : succeeded();
    }
    if (same_picture(open_, next)) return succeeded();  // a change that shows nothing new, as of a colour no pixel uses
    latest_at_ += std::min(frame - latest_since_, options_.max_pause_frames);
    latest_since_ = frame;
    if (webp) {
        open_ = std::move(next);
        return webp_.add_frame(open_, options_.scale, frames_to_milliseconds(latest_at_));
    }
    const bool as_shown = !open_added_ && !shown_.pixels.empty() && same_picture(shown_, next);
    const FrameDecision decision = timing_next(timing_, latest_at_, as_shown);
    Status written = succeeded();
    switch (decision.step) {
    case FrameStep::kEnd: written = end_open(decision.delay); break;
    case FrameStep::kReplace: break;
    case FrameStep::kResume:  // the frame added last is open again
        open_added_ = true;
        open_ = shown_;
        return succeeded();
    }
    open_ = std::move(next);
    return written;
}

// The end: the last state lasts to the end of its display frame.
Status ScreenRecorder::end(int64_t last_frame) {
    if (!started_) return succeeded();
    const int64_t end_at = latest_at_ + std::min(last_frame + 1 - latest_since_, options_.max_pause_frames);
    if (options_.format == RecordFormat::kWebp) return webp_.close(frames_to_milliseconds(end_at));
    return end_open(timing_end(timing_, end_at));
}

// The open frame ends after `delay`: added, or its delay set when it is the one added last.
Status ScreenRecorder::end_open(int delay) {
    if (open_added_) {
        gif_.set_last_delay(delay);
        open_added_ = false;
        return succeeded();
    }
    GifFrame frame = frame_between(shown_, open_, options_.scale);
    frame.delay = delay;
    shown_ = open_;
    return gif_.add_frame(frame);
}

void ScreenRecorder::stop_writer(int64_t last_frame) {
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({nullptr, last_frame});
        cond_.notify_all();
    }
    writer_.join();
}

Status ScreenRecorder::finish(int64_t last_frame) {
    stop_writer(last_frame);
    Status done = written_;
    if (done.ok()) done = gif_.close();
    if (!done.ok()) {
        abandon();
        return done;
    }
    return pending_file_commit(file_);
}

void ScreenRecorder::abandon() {
    stop_writer(0);
    static_cast<void>(gif_.close());  // the file goes all the same
    pending_file_abandon(file_);
}
