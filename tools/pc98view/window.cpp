// The live window: each frame at 56.42 Hz, pre-scaled by whole numbers and filtered
// linearly to the window in the picture's shape with black borders. Only what changed
// is scaled and sent to the window system, so a blinking cursor costs a few cells, a fade
// step a recolouring and a scale, and an unchanged device one compare. Keys typed go to
// the machine's key buffer; files dropped on the window are shown by the loader.
#include "window.h"

#include "dropped_runs.h"
#include "keys.h"
#include "scaler.h"
#include "shown_state.h"
#include "snapshot.h"
#include "title.h"

#include "host/mapping_guard.h"
#include "host/shown_name.h"
#include "host/vsync_clock.h"
#include "screen_record/screen_recorder.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr uint64_t kTitleFrames = 8;    // the title is brought up to date every 8 frames (0.14 s)
constexpr uint64_t kWatchFrames = 56;   // the device path is looked at about once a second
constexpr uint64_t kNoteFrames = 282;   // a note stays in the title for about five seconds

// The largest rectangle of the picture's shape inside the window, centred.
SDL_Rect picture_rect(int window_width, int window_height, PixelShape shape) {
    const int height = shape_height(shape);
    SDL_Rect r;
    if (static_cast<int64_t>(window_width) * height <= static_cast<int64_t>(window_height) * kScreenWidth) {
        r.w = window_width;
        r.h = static_cast<int>(static_cast<int64_t>(window_width) * height / kScreenWidth);
    } else {
        r.h = window_height;
        r.w = static_cast<int>(static_cast<int64_t>(window_height) * kScreenWidth / height);
    }
    r.x = (window_width - r.w) / 2;
    r.y = (window_height - r.h) / 2;
    return r;
}

// The largest whole scale at which the picture in the shape fits the usable area of the
// window's display (the first display before there is a window), at least 1; 0 when the
// display's size is not known.
int fitting_scale(SDL_Window* window, PixelShape shape) {
    SDL_Rect bounds;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &bounds) != 0) return 0;
    const int scale = std::min(bounds.w / kScreenWidth, bounds.h / shape_height(shape));
    return std::clamp(scale, 1, kMaxViewScale);
}

// A scale no larger than fits, when that is known.
int fitted(int scale, int fit) { return fit ? std::min(scale, fit) : scale; }

// What the device shows now, as colour indices and colours, redrawn band by band where it
// changed and recoloured when its palette did.
struct Frame {
    std::vector<uint8_t> indices = std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::array<uint32_t, 256> colours{};

    // Redraws the bands from the device copy; the lines redrawn, first and one past the last.
    void redraw(const ScreenDevice& s, const PictureLayers& layers, Bands bands, int& y0, int& y1) {
        y0 = kScreenHeight, y1 = 0;
        for (int row = 0; row < kTextRows;) {
            if (!(bands & (1u << row))) {
                ++row;
                continue;
            }
            int end = row;
            while (end < kTextRows && (bands & (1u << end))) ++end;
            draw_text_rows(s, layers, row, end, indices.data());
            y0 = std::min(y0, row * kCellHeight), y1 = end * kCellHeight;
            row = end;
        }
    }

    // The colours of the indices, from the palette registers (and the text colours).
    void recolour(const ScreenDevice& s, const PictureLayers& layers) {
        const auto rgb = picture_colours(s, layers);
        for (size_t n = 0; n < rgb.size(); ++n) colours[n] = 0xff000000u | rgb[n][0] << 16 | rgb[n][1] << 8 | rgb[n][2];
    }
};

// True when pixels of the surface are 32-bit xRGB, as the scaler writes them.
bool takes_argb(const SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu;
}

// The window and what it shows: the frame last drawn, kept so that a change scales and
// sends to the window system only the area that differs. The picture is scaled straight
// into the window's framebuffer when it takes the scaler's pixels, else into a picture of
// its own that is copied there.
struct Monitor {
    SDL_Window* window = nullptr;
    PixelShape shape = PS_SQUARE;
    int scale = 1;
    std::vector<uint8_t> indices = std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::array<uint32_t, 256> colours{};
    Scaler scaler;
    std::vector<uint32_t> picture;   // the picture at the window's size, when not drawn straight in
    SDL_Surface* picture_surface = nullptr;
    SDL_Rect place{};                // where the picture is in the window
    bool laid_out = false;

    ~Monitor() {
        if (picture_surface) SDL_FreeSurface(picture_surface);
        if (window) SDL_DestroyWindow(window);
    }

    // Sets the window to the picture's size at the current scale and shape, moved as far
    // as it takes to stay on its display.
    void fit_window() {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) return;
        const int width = kScreenWidth * scale, height = shape_height(shape) * scale;
        SDL_SetWindowSize(window, width, height);
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(window, &x, &y);
            const int right = bounds.x + bounds.w - width, bottom = bounds.y + bounds.h - height;
            SDL_SetWindowPosition(window, std::max(bounds.x, std::min(x, right)), std::max(bounds.y, std::min(y, bottom)));
        }
        laid_out = false;
    }

    // Lays the picture out for the window's size now; false when SDL fails.
    bool lay_out(SDL_Surface* window_surface) {
        place = picture_rect(window_surface->w, window_surface->h, shape);
        if (place.w < 1 || place.h < 1) place.w = place.h = 1;
        scaler_set_size(scaler, kScreenWidth, kScreenHeight, place.w, place.h);
        if (picture_surface) SDL_FreeSurface(picture_surface);
        picture_surface = nullptr;
        picture.clear();
        if (!takes_argb(window_surface)) {
            picture.assign(static_cast<size_t>(place.w) * static_cast<size_t>(place.h), 0);
            picture_surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), place.w, place.h, 32, place.w * 4,
                                                                 SDL_PIXELFORMAT_ARGB8888);
            if (!picture_surface) return false;
        }
        laid_out = true;
        return true;
    }

    // Where the picture's top left is drawn, and its pitch in pixels.
    uint32_t* target(SDL_Surface* window_surface, int& pitch) {
        if (picture_surface) {
            pitch = place.w;
            return picture.data();
        }
        pitch = window_surface->pitch / 4;
        return static_cast<uint32_t*>(window_surface->pixels) + static_cast<ptrdiff_t>(place.y) * pitch + place.x;
    }

    // Shows a frame whose lines from line0 to line1 - 1 may have changed, and all of it
    // when its colours did: after a new layout the whole window, else only the area of the
    // picture where the frame differs from the last one. False when SDL fails.
    bool show_frame(const Frame& next, int line0, int line1, bool colours_changed) {
        SDL_Surface* window_surface = SDL_GetWindowSurface(window);
        if (!window_surface) return false;
        const bool everything = !laid_out;
        int x0 = 0, y0 = 0, x1 = kScreenWidth - 1, y1 = kScreenHeight - 1;
        if (everything) {
            if (!lay_out(window_surface)) return false;
            SDL_FillRect(window_surface, nullptr, SDL_MapRGB(window_surface->format, 0, 0, 0));
        } else if (!colours_changed && !changed_area(next, line0, line1, x0, y0, x1, y1)) {
            return true;
        }
        const size_t from = static_cast<size_t>(y0) * kScreenWidth, to = static_cast<size_t>(y1 + 1) * kScreenWidth;
        std::copy(next.indices.begin() + static_cast<ptrdiff_t>(from), next.indices.begin() + static_cast<ptrdiff_t>(to),
                  indices.begin() + static_cast<ptrdiff_t>(from));
        colours = next.colours;
        const OutputArea area = output_area(scaler.x, scaler.y, x0, y0, x1, y1);
        if (SDL_MUSTLOCK(window_surface) && SDL_LockSurface(window_surface) != 0) return false;
        int pitch = 0;
        uint32_t* pixels = target(window_surface, pitch);
        scale_area(scaler, indices.data(), colours.data(), area, pixels, pitch);
        if (SDL_MUSTLOCK(window_surface)) SDL_UnlockSurface(window_surface);
        SDL_Rect rect{place.x + area.x0, place.y + area.y0, area.x1 - area.x0, area.y1 - area.y0};
        if (picture_surface) {
            SDL_Rect source{area.x0, area.y0, rect.w, rect.h};
            if (SDL_BlitSurface(picture_surface, &source, window_surface, &rect) != 0) return false;
        }
        if (everything) return SDL_UpdateWindowSurface(window) == 0;
        return SDL_UpdateWindowSurfaceRects(window, &rect, 1) == 0;
    }

    // The bounding box of the pixels on lines line0..line1 - 1 where `next` differs from
    // the frame shown; false if none.
    bool changed_area(const Frame& next, int line0, int line1, int& x0, int& y0, int& x1, int& y1) const {
        x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
        for (int y = line0; y < line1; ++y) {
            const uint8_t* a = indices.data() + static_cast<size_t>(y) * kScreenWidth;
            const uint8_t* b = next.indices.data() + static_cast<size_t>(y) * kScreenWidth;
            if (std::memcmp(a, b, kScreenWidth) == 0) continue;
            int left = 0, right = kScreenWidth - 1;
            while (a[left] == b[left]) ++left;
            while (a[right] == b[right]) --right;
            x0 = std::min(x0, left), x1 = std::max(x1, right);
            y0 = std::min(y0, y), y1 = y;
        }
        return y1 >= 0;
    }

    // The picture as the window shows it, red, green, blue bytes row by row.
    std::vector<uint8_t> shown_rgb() {
        std::vector<uint8_t> rgb;
        SDL_Surface* window_surface = SDL_GetWindowSurface(window);
        if (!window_surface || !laid_out) return rgb;
        if (SDL_MUSTLOCK(window_surface) && SDL_LockSurface(window_surface) != 0) return rgb;
        int pitch = 0;
        const uint32_t* pixels = target(window_surface, pitch);
        rgb.reserve(static_cast<size_t>(place.w) * static_cast<size_t>(place.h) * 3);
        for (int y = 0; y < place.h; ++y)
            for (int x = 0; x < place.w; ++x) {
                const uint32_t p = pixels[static_cast<ptrdiff_t>(y) * pitch + x];
                rgb.push_back(static_cast<uint8_t>(p >> 16));
                rgb.push_back(static_cast<uint8_t>(p >> 8));
                rgb.push_back(static_cast<uint8_t>(p));
            }
        if (SDL_MUSTLOCK(window_surface)) SDL_UnlockSurface(window_surface);
        return rgb;
    }
};

// Saves the picture as the window shows it, in its shape, and says where it went.
void snapshot(Monitor& m) {
    std::string name;
    const Status saved = save_snapshot(m.place.w, m.place.h, m.shown_rgb(), name);
    if (saved.ok()) std::printf("pc98view: saved %s\n", name.c_str());
    else std::fprintf(stderr, "pc98view: cannot save a snapshot: %s\n", saved.error.c_str());
    std::fflush(stdout);
}

// Puts key codes in the key buffer; a full buffer drops them, as the machine's does.
// False when the device's file was cut short under it.
bool type_keys(KeyQueue* keys, const std::string& codes) {
    if (!keys) return true;
    return run_on_mapping(keys, sizeof *keys, [&] {
        for (char c : codes) key_queue_put(*keys, static_cast<uint8_t>(c));
    });
}

// The device's state that the title shows, copied from the live device: false when its file
// was cut short under it.
bool take_title_state(const ScreenDevice& s, ScreenDevice& state) {
    return run_on_mapping(&s, sizeof s, [&] {
        std::memcpy(&state, &s, offsetof(ScreenDevice, planes));
        state.key_waiter = s.key_waiter;
    });
}

// True when SDL would run without a display (its dummy or offscreen driver).
bool is_headless_driver(const char* name) {
    return name && (strcasecmp(name, "dummy") == 0 || strcasecmp(name, "offscreen") == 0);
}

// Chooses SDL's video driver from the environment; false when there is no display.
bool choose_video_driver() {
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (forced && *forced) return !is_headless_driver(forced);
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (wayland && *wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    else return false;
    return true;
}

// Toggles between a window and the whole screen.
void toggle_fullscreen(SDL_Window* window) {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Says that the device may only be read, so that keys typed go nowhere.
void say_if_read_only(const WatchedDevice& device) {
    if (!device.keys) std::fprintf(stderr, "pc98view: the device is read-only here: keys typed in the window go nowhere\n");
}

// A fresh name for a recording begun now: pc98view-YYYYMMDD-HHMMSS.gif, with -2, -3, ...
// when a file of that name is there.
std::string recording_name() {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string name = std::string("pc98view-") + stamp + ".gif";
    for (int n = 2; access(name.c_str(), F_OK) == 0; ++n) name = std::string("pc98view-") + stamp + "-" + std::to_string(n) + ".gif";
    return name;
}

// The window's running state: the device followed, what the viewer shows of it, the
// recording, the dropped files, and the passing note in the title.
struct Viewing {
    Viewing(WatchedDevice& followed, const GlyphFont& glyphs, bool text) : device(followed), font(glyphs), text_layer(text) {}

    WatchedDevice& device;
    const GlyphFont& font;
    bool text_layer;
    DroppedRuns dropped;
    ScreenRecorder recorder;
    std::string recording;           // the recording's file, "" when none
    int64_t recorded_frame = -1;     // the display frame last recorded
    std::string note;
    uint64_t note_until = 0;
    bool device_complained = false;  // the path's device could not be opened, and it was said

    // A line on standard error and, for a while, in the title.
    void tell(const std::string& line, uint64_t frame) {
        std::fprintf(stderr, "pc98view: %s\n", line.c_str());
        note = line;
        note_until = frame + kNoteFrames;
    }

    // Moves to the device the path names when it no longer names the one shown; true when it did.
    bool follow_device() {
        if (!device_moved(device)) return false;
        WatchedDevice next;
        const Status opened = watch_device(device.path, next);
        if (!opened.ok()) {
            if (!device_complained) std::fprintf(stderr, "pc98view: %s; still showing the device it named\n", opened.error.c_str());
            device_complained = true;
            return false;
        }
        unwatch_device(device);
        device = next;
        device_complained = false;
        say_if_read_only(device);
        return true;
    }

    // Starts a recording of the device in the window's shape, the text layer as shown, or ends it.
    void toggle_recording(PixelShape shape, uint64_t frame) {
        if (!recording.empty()) return stop_recording(frame);
        const std::string name = recording_name();
        const RecordOptions options{.shape = shape, .scale = 1, .text = text_layer ? &font : nullptr};
        if (const Status started = recorder.start(name, options); !started.ok())
            return tell("cannot record " + name + ": " + started.error, frame);
        recording = name;
        recorded_frame = -1;
    }

    // Ends the recording and says where it went.
    void stop_recording(uint64_t frame) {
        const Status saved = recorder.finish(std::max<int64_t>(recorded_frame, 0));
        if (!saved.ok()) tell(recording + ": " + saved.error, frame);
        else std::printf("pc98view: saved %s\n", recording.c_str()), std::fflush(stdout);
        recording.clear();
    }

    // Records the device as it is in this display frame.
    void record(int64_t display) {
        if (!recording.empty()) recorder.sample(*device.screen, recorded_frame = display);
    }

    ViewState view(uint64_t frame) const {
        return {.text_layer_hidden = !text_layer,
                .recording = recording,
                .showing = dropped.showing(),
                .waiting = dropped.waiting(),
                .note = frame < note_until ? note : ""};
    }
};

// The way out of the window: a recording going on is ended and kept.
int quit(Viewing& v, uint64_t frame) {
    if (!v.recording.empty()) v.stop_recording(frame);
    return 0;
}

// The viewer's end on a device whose file was cut short while it was shown: a recording
// going on is ended and kept.
int cut_short(Viewing& v, uint64_t frame) {
    if (!v.recording.empty()) v.stop_recording(frame);
    std::fprintf(stderr, "pc98view: screen device %s: cut short while shown; the window closes\n",
                 shown_name(v.device.path).c_str());
    return 1;
}

// Runs the window until it is closed or Alt+Q; the exit code.
int show(Monitor& m, Viewing& v) {
    auto shown = std::make_unique<ShownState>();
    auto title_state = std::make_unique<ScreenDevice>();
    Frame frame;
    std::string title;
    uint64_t frames = 0;
    int64_t display = display_frame_now();  // the machine's display frame this one shows
    uint16_t text_modifiers = 0;  // the modifiers held at the last key press
    for (;; ++frames) {
        bool snapshot_asked = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return quit(v, frames);
            if (e.type == SDL_WINDOWEVENT) {
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    m.laid_out = false;
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && m.laid_out)
                    SDL_UpdateWindowSurface(m.window);
            } else if (e.type == SDL_DROPFILE) {
                const std::string path = e.drop.file;
                SDL_free(e.drop.file);
                if (const Status queued = v.dropped.queue(path); !queued.ok())
                    v.tell(shown_name(path) + ": " + queued.error + "; not shown", frames);
            } else if (e.type == SDL_TEXTINPUT) {
                if (!type_keys(v.device.keys, text_key_codes(e.text.text, text_modifiers))) return cut_short(v, frames);
            } else if (e.type == SDL_KEYDOWN) {
                text_modifiers = e.key.keysym.mod;  // the text of this key press follows it
                int scale = 1;
                const ViewerCommand command = viewer_command(e.key.keysym, scale);
                if (command == VC_NONE) {
                    if (!type_keys(v.device.keys, control_key_codes(e.key.keysym))) return cut_short(v, frames);
                    continue;
                }
                if (e.key.repeat) continue;
                if (command == VC_QUIT) return quit(v, frames);
                if (command == VC_RECORD) v.toggle_recording(m.shape, frames);
                if (command == VC_ASPECT) m.shape = m.shape == PS_SQUARE ? PS_4_3 : PS_SQUARE;
                if (command == VC_SCALE) m.scale = scale;
                if (command == VC_ASPECT || command == VC_SCALE) {
                    m.scale = fitted(m.scale, fitting_scale(m.window, m.shape));
                    m.fit_window();
                }
                if (command == VC_TEXT_LAYER) v.text_layer = !v.text_layer, shown->valid = false;
                if (command == VC_FULLSCREEN) toggle_fullscreen(m.window);
                if (command == VC_SNAPSHOT) snapshot_asked = true;
            }
        }
        if (frames % kWatchFrames == 0 && v.follow_device()) shown->valid = false;
        Changes changes{};
        if (!run_on_mapping(v.device.screen, sizeof *v.device.screen, [&] {
                v.record(display);
                changes = take_changes(*v.device.screen, blink_phase(frames), v.text_layer, *shown);
            }))
            return cut_short(v, frames);
        const PictureLayers layers{.black_while_graphics_off = true, .text = v.text_layer ? &v.font : nullptr,
                                   .blink = shown->blink};
        int y0 = 0, y1 = 0;
        if (changes.bands) frame.redraw(shown->screen, layers, changes.bands, y0, y1);
        if (changes.colours) frame.recolour(shown->screen, layers);
        if ((changes.bands || changes.colours || !m.laid_out) && !m.show_frame(frame, y0, y1, changes.colours)) {
            std::fprintf(stderr, "pc98view: cannot draw: %s\n", SDL_GetError());
            return 1;
        }
        if (snapshot_asked) snapshot(m);
        if (frames % kTitleFrames == 0) {
            if (const Status started = v.dropped.tend(v.device.path); !started.ok()) v.tell(started.error, frames);
            if (!take_title_state(*v.device.screen, *title_state)) return cut_short(v, frames);
            const std::string now = window_title(v.device.path, *title_state, v.view(frames));
            if (now != title) SDL_SetWindowTitle(m.window, (title = now).c_str());
        }
        // Halfway down the picture of the next display frame, as the machine's monitor
        // scans it: a palette written in the blanking interval before is seen whole.
        display = std::max(display + 1, display_frame_now());
        sleep_until_frame_middle(display);
    }
}

constexpr char kNoDisplay[] =
    "pc98view: no display to open a window on (pc98view --once FILE.png writes a frame without one)\n";

}  // namespace

int run_window(WatchedDevice& device, const WindowOptions& options) {
    if (!choose_video_driver()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    // The window system's own framebuffer: a changed area goes out as just that area,
    // where a texture framebuffer would draw the whole window each time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "pc98view: cannot open a window: %s (pc98view --once FILE.png writes a frame without one)\n",
                     SDL_GetError());
        return 1;
    }
    if (is_headless_driver(SDL_GetCurrentVideoDriver())) {
        std::fputs(kNoDisplay, stderr);
        SDL_Quit();
        return 1;
    }
    say_if_read_only(device);
    int code = 0;
    {
        Monitor m;
        m.shape = options.shape;
        const int fit = fitting_scale(nullptr, m.shape);
        m.scale = options.scale ? fitted(options.scale, fit) : std::max(fit, 1);
        if (options.scale > m.scale)
            std::fprintf(stderr, "pc98view: a window at scale %d does not fit the display: opening at scale %d\n",
                         options.scale, m.scale);
        const uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        m.window = SDL_CreateWindow("pc98view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * m.scale,
                                    shape_height(m.shape) * m.scale, flags);
        if (!m.window) {
            std::fprintf(stderr, "pc98view: cannot open a window: %s\n", SDL_GetError());
            code = 1;
        } else {
            static const GlyphFont no_glyphs;
            Viewing v(device, options.font ? *options.font : no_glyphs, options.text_layer);
            code = show(m, v);
        }
    }
    SDL_Quit();
    return code;
}
