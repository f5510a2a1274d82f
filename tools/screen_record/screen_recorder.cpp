// The screen's recording: looking at the device, and the writing thread with the changed
// rectangle and the carried delays.
#include "screen_record/screen_recorder.h"

#include "pc98/vsync.h"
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

// The rectangle of the pixels whose colour differs between two pictures of the same size
// (left and top in, right and bottom out); empty when none does.
void changed_rectangle(const IndexedImage& was, const IndexedImage& now, int& left, int& top, int& right, int& bottom) {
    bool recoloured[256] = {};
    bool any_recoloured = false;
    for (size_t n = 0; n < now.colors.size(); ++n)
        any_recoloured |= recoloured[n] = n >= was.colors.size() || was.colors[n] != now.colors[n];
    left = now.width, top = now.height, right = 0, bottom = 0;
    for (int y = 0; y < now.height; ++y) {
        const uint8_t* a = was.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(now.width);
        const uint8_t* b = now.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(now.width);
        if (!any_recoloured && std::memcmp(a, b, static_cast<size_t>(now.width)) == 0) continue;
        int x0 = 0, x1 = now.width;
        while (x0 < x1 && a[x0] == b[x0] && !recoloured[b[x0]]) ++x0;
        while (x1 > x0 && a[x1 - 1] == b[x1 - 1] && !recoloured[b[x1 - 1]]) --x1;
        if (x0 == x1) continue;
        left = std::min(left, x0), right = std::max(right, x1);
        top = std::min(top, y), bottom = y + 1;
    }
}

// Hundredths of a second in a number of display frames, rounded.
int64_t centiseconds(int64_t frames) { return (frames * 10000 + kFramesPer100Seconds / 2) / kFramesPer100Seconds; }

}  // namespace

ScreenRecorder::ScreenRecorder() : last_(std::make_unique<ScreenDevice>()) {}

ScreenRecorder::~ScreenRecorder() {
    if (recording()) abandon();
}

Status ScreenRecorder::start(const std::string& path, const RecordOptions& options) {
    options_ = options;
    looked_ = false;
    frames_ = 0;
    shown_frames_ = written_cs_ = 0;
    shown_ = {};
    written_ = succeeded();
    if (Status opened = pending_file_open(path, file_); !opened.ok()) return opened;
    const Status started = gif_.open(file_.fd, kScreenWidth * options_.scale, shape_height(options_.shape) * options_.scale);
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

// The writing thread: each state drawn, compared with what the GIF shows, and the frame
// before it written once its delay is known; the end writes the last one.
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
        if (!seen.screen) {  // the end: the last frame lasts to the end of its display frame
            const Status written = frames_ ? write_pending(seen.frame + 1) : succeeded();
            std::lock_guard<std::mutex> lock(mutex_);
            if (written_.ok()) written_ = written;
            return;
        }
        const IndexedImage screen =
            screen_picture(*seen.screen, {.black_while_graphics_off = true, .text = options_.text, .blink = {}});
        {
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(seen.screen));
        }
        IndexedImage next = shaped_picture(screen, options_.shape, 1);
        int left = 0, top = 0, right = next.width, bottom = next.height;  // all of it for the first frame
        if (frames_) changed_rectangle(shown_, next, left, top, right, bottom);
        if (right <= left) {  // a change that shows nothing new, as of a colour no pixel uses
            shown_.colors = next.colors;
            continue;
        }
        if (frames_) {
            const Status written = write_pending(seen.frame);
            std::lock_guard<std::mutex> lock(mutex_);
            if (written_.ok()) written_ = written;
        }
        shown_ = std::move(next);
        left_ = left, top_ = top, right_ = right, bottom_ = bottom;
        open_since_ = seen.frame;
        ++frames_;
    }
}

Status ScreenRecorder::write_pending(int64_t until_frame) {
    shown_frames_ += std::min(until_frame - open_since_, options_.max_pause_frames);
    GifFrame frame;
    const int k = options_.scale;
    frame.left = left_ * k, frame.top = top_ * k;
    frame.width = (right_ - left_) * k, frame.height = (bottom_ - top_) * k;
    frame.colours = shown_.colors;
    frame.delay = static_cast<int>(std::clamp<int64_t>(centiseconds(shown_frames_) - written_cs_, 0, 65535));
    written_cs_ += frame.delay;
    frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    uint8_t* to = frame.pixels.data();
    for (int line = top_; line < bottom_; ++line) {
        const uint8_t* from = shown_.pixels.data() + static_cast<size_t>(line) * static_cast<size_t>(shown_.width);
        uint8_t* first = to;
        for (int x = left_; x < right_; ++x, to += k) std::memset(to, from[x], static_cast<size_t>(k));
        for (int again = 1; again < k; ++again, to += frame.width) std::memcpy(to, first, static_cast<size_t>(frame.width));
    }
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
