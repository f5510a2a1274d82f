// The live window: each frame at 56.42 Hz, pre-scaled by whole numbers and filtered
// linearly to the window in the picture's shape with black borders. Only what changed
// is scaled and sent to the window system, so a blinking cursor costs a few cells and an
// unchanged device one compare. Keys typed go to the machine's key buffer.
#include "window.h"

#include "frame.h"
#include "keys.h"
#include "scaler.h"
#include "shown_state.h"
#include "snapshot.h"
#include "title.h"

#include "host/mapping_guard.h"
#include "host/shown_name.h"
#include "pc98/vsync.h"
#include "render/pixel_shape.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr double kFrameRate = kFramesPer100Seconds / 100.0;  // vertical sync of the 640 x 400 mode
constexpr uint64_t kTitleFrames = 8;  // the title is brought up to date every 8 frames (0.14 s)

// The picture's height in the chosen shape, at scale 1.
int shape_height(bool aspect) { return aspect ? kMonitorHeight : kScreenHeight; }

// The largest rectangle of the picture's shape inside the window, centred.
SDL_Rect picture_rect(int window_width, int window_height, bool aspect) {
    const int shape = shape_height(aspect);
    SDL_Rect r;
    if (static_cast<int64_t>(window_width) * shape <= static_cast<int64_t>(window_height) * kScreenWidth) {
        r.w = window_width;
        r.h = static_cast<int>(static_cast<int64_t>(window_width) * shape / kScreenWidth);
    } else {
        r.h = window_height;
        r.w = static_cast<int>(static_cast<int64_t>(window_height) * kScreenWidth / shape);
    }
    r.x = (window_width - r.w) / 2;
    r.y = (window_height - r.h) / 2;
    return r;
}

// The largest whole scale at which the picture fits the display's usable area.
int fitting_scale(bool aspect) {
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
    const int scale = std::min(bounds.w / kScreenWidth, bounds.h / shape_height(aspect));
    return std::clamp(scale, 1, kMaxViewScale);
}

// The frame in colour indices and in ARGB, redrawn band by band where the device changed.
struct Frame {
    std::vector<uint8_t> indices = std::vector<uint8_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    std::vector<uint32_t> argb = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);

    // Redraws the bands from the device copy; the lines redrawn, first and one past the last.
    void redraw(const ScreenDevice& s, const PictureLayers& layers, Bands bands, int& y0, int& y1) {
        std::array<uint32_t, 256> colours{};
        const auto rgb = picture_colours(s, layers);
        for (size_t n = 0; n < rgb.size(); ++n) colours[n] = 0xff000000u | rgb[n][0] << 16 | rgb[n][1] << 8 | rgb[n][2];
        y0 = kScreenHeight, y1 = 0;
        for (int row = 0; row < kTextRows;) {
            if (!(bands & (1u << row))) {
                ++row;
                continue;
            }
            int end = row;
            while (end < kTextRows && (bands & (1u << end))) ++end;
            draw_text_rows(s, layers, row, end, indices.data());
            const size_t from = static_cast<size_t>(row) * kCellHeight * kScreenWidth;
            const size_t to = static_cast<size_t>(end) * kCellHeight * kScreenWidth;
            for (size_t i = from; i < to; ++i) argb[i] = colours[indices[i]];
            y0 = std::min(y0, row * kCellHeight), y1 = end * kCellHeight;
            row = end;
        }
    }
};

// Waits until the next frame is due; a late frame starts the count afresh.
void wait_frame(uint64_t& due) {
    const uint64_t period = static_cast<uint64_t>(SDL_GetPerformanceFrequency() / kFrameRate);
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= due) {
        due = now + period;
        return;
    }
    SDL_Delay(static_cast<uint32_t>((due - now) * 1000 / SDL_GetPerformanceFrequency()));
    due += period;
}

// The window and what it shows: the last frame drawn, and the picture scaled from it,
// both kept so that a change redraws only the area that differs.
struct Monitor {
    SDL_Window* window = nullptr;
    bool aspect = true;
    int scale = 1;
    std::vector<uint32_t> frame = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);  // last drawn, ARGB
    std::vector<uint32_t> picture;   // the picture at the window's size, ARGB
    SDL_Surface* picture_surface = nullptr;
    SDL_Rect place{};                // where the picture is in the window
    AxisTaps x_taps, y_taps;
    bool laid_out = false;

    ~Monitor() {
        if (picture_surface) SDL_FreeSurface(picture_surface);
        if (window) SDL_DestroyWindow(window);
    }

    // Sets the window to the picture's size at the current scale and shape.
    void fit_window() {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) return;
        SDL_SetWindowSize(window, kScreenWidth * scale, shape_height(aspect) * scale);
        laid_out = false;
    }

    // Lays the picture out for the window's size now; false when SDL fails.
    bool lay_out(SDL_Surface* window_surface) {
        place = picture_rect(window_surface->w, window_surface->h, aspect);
        if (place.w < 1 || place.h < 1) place.w = place.h = 1;
        x_taps = axis_taps(kScreenWidth, place.w);
        y_taps = axis_taps(kScreenHeight, place.h);
        picture.assign(static_cast<size_t>(place.w) * place.h, 0);
        if (picture_surface) SDL_FreeSurface(picture_surface);
        picture_surface = SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), place.w, place.h, 32, place.w * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
        laid_out = picture_surface != nullptr;
        return laid_out;
    }

    // Shows a frame whose lines from line0 to line1 - 1 may have changed: after a new
    // layout the whole window, else only the area of the picture where the frame differs
    // from the last one. False when SDL fails.
    bool show_frame(const std::vector<uint32_t>& next, int line0, int line1) {
        SDL_Surface* window_surface = SDL_GetWindowSurface(window);
        if (!window_surface) return false;
        const bool everything = !laid_out;
        int x0 = 0, y0 = 0, x1 = kScreenWidth - 1, y1 = kScreenHeight - 1;
        if (everything) {
            if (!lay_out(window_surface)) return false;
            SDL_FillRect(window_surface, nullptr, SDL_MapRGB(window_surface->format, 0, 0, 0));
        } else if (!changed_area(next, line0, line1, x0, y0, x1, y1)) {
            return true;
        }
        std::copy(next.begin() + y0 * kScreenWidth, next.begin() + (y1 + 1) * kScreenWidth,
                  frame.begin() + y0 * kScreenWidth);
        const OutputArea area = output_area(x_taps, y_taps, x0, y0, x1, y1);
        scale_area(frame.data(), kScreenWidth, kScreenHeight, x_taps, y_taps, area, picture.data(), place.w);
        SDL_Rect from{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
        SDL_Rect to{place.x + area.x0, place.y + area.y0, from.w, from.h};
        if (SDL_BlitSurface(picture_surface, &from, window_surface, &to) != 0) return false;
        if (everything) return SDL_UpdateWindowSurface(window) == 0;
        return SDL_UpdateWindowSurfaceRects(window, &to, 1) == 0;
    }

    // The bounding box of the pixels on lines line0..line1 - 1 where `next` differs from
    // the frame shown; false if none.
    bool changed_area(const std::vector<uint32_t>& next, int line0, int line1, int& x0, int& y0, int& x1,
                      int& y1) const {
        x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
        for (int y = line0; y < line1; ++y) {
            const uint32_t* a = frame.data() + y * kScreenWidth;
            const uint32_t* b = next.data() + y * kScreenWidth;
            if (std::memcmp(a, b, kScreenWidth * sizeof(uint32_t)) == 0) continue;
            int left = 0, right = kScreenWidth - 1;
            while (a[left] == b[left]) ++left;
            while (a[right] == b[right]) --right;
            x0 = std::min(x0, left), x1 = std::max(x1, right);
            y0 = std::min(y0, y), y1 = y;
        }
        return y1 >= 0;
    }
};

// Saves the picture as the window shows it, in its shape, and says where it went.
void snapshot(const Monitor& m) {
    std::vector<uint8_t> rgb;
    rgb.reserve(m.picture.size() * 3);
    for (uint32_t p : m.picture) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    std::string name;
    const Status saved = save_snapshot(m.place.w, m.place.h, rgb, m.aspect, name);
    if (saved.ok()) std::printf("pc98view: saved %s\n", name.c_str());
    else std::fprintf(stderr, "pc98view: cannot save a snapshot: %s\n", saved.error.c_str());
    std::fflush(stdout);
}

// Puts key codes in the key buffer; a full buffer drops them, as the machine's does. False
// when the device's file was cut short under it.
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

// The viewer's end on a device whose file was cut short while it was shown.
int cut_short(const std::string& device_path) {
    std::fprintf(stderr, "pc98view: screen device %s: cut short while shown; the window closes\n",
                 shown_name(device_path).c_str());
    return 1;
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

// Runs the window until it is closed or Alt+Q; the exit code.
int show(Monitor& m, const ScreenDevice& s, KeyQueue* keys, const std::string& device_path, const GlyphFont& font) {
    const PictureLayers layers{.black_while_graphics_off = true, .text = &font, .blink = {}};
    auto shown = std::make_unique<ShownState>();
    auto title_state = std::make_unique<ScreenDevice>();
    Frame frame;
    std::string title;
    uint64_t frames = 0;
    uint64_t due = SDL_GetPerformanceCounter();
    uint16_t text_modifiers = 0;  // the modifiers held at the last key press
    for (;;) {
        bool snapshot_asked = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return 0;
            if (e.type == SDL_WINDOWEVENT) {
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    m.laid_out = false;
                else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && m.laid_out)
                    SDL_UpdateWindowSurface(m.window);
            } else if (e.type == SDL_TEXTINPUT) {
                if (!type_keys(keys, text_key_codes(e.text.text, text_modifiers))) return cut_short(device_path);
            } else if (e.type == SDL_KEYDOWN) {
                text_modifiers = e.key.keysym.mod;  // the text of this key press follows it
                int scale = 1;
                const ViewerCommand command = viewer_command(e.key.keysym, scale);
                if (command == VC_NONE) {
                    if (!type_keys(keys, control_key_codes(e.key.keysym))) return cut_short(device_path);
                    continue;
                }
                if (e.key.repeat) continue;
                if (command == VC_QUIT) return 0;
                if (command == VC_ASPECT) m.aspect = !m.aspect;
                if (command == VC_SCALE) m.scale = scale;
                if (command == VC_ASPECT || command == VC_SCALE) m.fit_window();
                if (command == VC_FULLSCREEN) toggle_fullscreen(m.window);
                if (command == VC_SNAPSHOT) snapshot_asked = true;
            }
        }
        Bands bands = 0;
        if (!run_on_mapping(&s, sizeof s, [&] { bands = take_changes(s, blink_phase(frames), *shown); }))
            return cut_short(device_path);
        int y0 = 0, y1 = kScreenHeight;
        if (bands) frame.redraw(shown->screen, {layers.black_while_graphics_off, layers.text, shown->blink}, bands, y0, y1);
        if ((bands || !m.laid_out) && !m.show_frame(frame.argb, y0, y1)) {
            std::fprintf(stderr, "pc98view: cannot draw: %s\n", SDL_GetError());
            return 1;
        }
        if (snapshot_asked) snapshot(m);
        if (frames++ % kTitleFrames == 0) {
            if (!take_title_state(s, *title_state)) return cut_short(device_path);
            const std::string now = window_title(device_path, *title_state);
            if (now != title) SDL_SetWindowTitle(m.window, (title = now).c_str());
        }
        wait_frame(due);
    }
}

constexpr char kNoDisplay[] =
    "pc98view: no display to open a window on (pc98view --once FILE.png writes a frame without one)\n";

}  // namespace

int run_window(const ScreenDevice& s, KeyQueue* keys, const std::string& device_path, const WindowOptions& options) {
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
    int code = 0;
    {
        Monitor m;
        m.aspect = options.aspect;
        m.scale = options.scale ? options.scale : fitting_scale(m.aspect);
        const uint32_t flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        m.window = SDL_CreateWindow("pc98view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * m.scale,
                                    shape_height(m.aspect) * m.scale, flags);
        if (!m.window) {
            std::fprintf(stderr, "pc98view: cannot open a window: %s\n", SDL_GetError());
            code = 1;
        } else {
            static const GlyphFont no_glyphs;
            code = show(m, s, keys, device_path, options.font ? *options.font : no_glyphs);
        }
    }
    SDL_Quit();
    return code;
}
