// The loader's core as a WebAssembly module for the web page: one screen, the file being
// shown and the options, behind a plain C interface. A file's pictures are drawn one by
// one as the loader's per-image loop draws them: the palette, dimmed by the tone, reaches
// the registers first, then the body is decoded into the planes.
#include "base/load_state.h"
#include "base/settings.h"
#include "common/screen_image.h"
#include "decode/decoders.h"
#include "load/buffer_block.h"
#include "load/file_buffer.h"
#include "load/picture_info.h"
#include "load/picture_walk.h"
#include "palette/output.h"
#include "palette/presets.h"
#include "palette/tone.h"
#include "pc98/graphics.h"
#include "pc98/screen.h"
#include "pc98/vsync.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ScreenDevice screen;
Settings settings;
LoadState state;
PictureWalk walk;
char info[kPictureInfoSize];
uint8_t* next_block = nullptr;  // the next file's block while the page fills it
int32_t next_length = 0;
uint8_t screen_indices[kScreenWidth * kScreenHeight];
uint8_t palette_colors[kPaletteBytes];
uint8_t picture_colors[kPaletteBytes];
int picture_area[4];
std::vector<Palette> fade_steps;

// A percentage held to 0..100.
int16_t percent(int value) { return static_cast<int16_t>(std::clamp(value, 0, 100)); }

// The fade's vertical-sync wait, while its steps are planned: notes the registers as
// they stand before each step's write.
void note_fade_step() { fade_steps.push_back(screen_palette(screen)); }

// A palette's 16 colours as shown, 8-bit red, green and blue each, into `out`.
const uint8_t* shown_palette(const Palette& palette, uint8_t* out) {
    const auto colors = shown_colors(palette);
    for (int n = 0; n < kPaletteEntries; ++n)
        for (int c = 0; c < 3; ++c) out[3 * n + c] = colors[static_cast<size_t>(n)][static_cast<size_t>(c)];
    return out;
}

// Writes a palette to the registers, entry by entry.
void set_registers(const Palette& palette) {
    for (int n = 0; n < kPaletteEntries; ++n)
        palette_set_entry(screen, n, palette.rgb[3 * n], palette.rgb[3 * n + 1], palette.rgb[3 * n + 2]);
}

}  // namespace

extern "C" {

// Puts the screen in its power-on state (planes and palette registers zero) and forgets
// the file and the last picture, as at the start of a run.
EMSCRIPTEN_KEEPALIVE void zrv_power_on() {
    release_buffer(state);
    state = LoadState{};
    screen_power_on(screen);
}

// Sets the options: preset 0..6 (-Pn) or -1 to leave the palette registers alone (-P),
// the tone (-Vn) and the closing fade's target tone (-Kn), both 0..100.
EMSCRIPTEN_KEEPALIVE void zrv_set_options(int preset, int tone, int fade_tone) {
    settings.palette_off = preset < 0 ? -1 : 0;
    settings.preset_number = preset >= 0 && preset < kPresetCount ? static_cast<int16_t>(preset) : kDefaultPreset;
    settings.tone = percent(tone);
    settings.fade_tone = percent(fade_tone);
}

// Clears the visible planes, as -C does before each file.
EMSCRIPTEN_KEEPALIVE void zrv_clear_screen() { graphics_clear(screen); }

// Starts the walk over the next file's pictures and gives a block for its `size` bytes,
// which the page fills before zrv_open_block: nullptr when the file is larger than the
// loader takes or no block is had. The file before is released first.
EMSCRIPTEN_KEEPALIVE uint8_t* zrv_file_block(int size) {
    release_buffer(state);
    std::free(next_block);
    next_block = nullptr;
    walk = walk_start(state);
    if (size < 0 || size > kMaxBufferLength) return nullptr;
    next_block = new_buffer_block(size);
    next_length = size;
    return next_block;
}

// Opens the filled block as the file being shown: 0, or -1 when there is none.
EMSCRIPTEN_KEEPALIVE int zrv_open_block() {
    if (!next_block) return -1;
    take_buffer_block(state, next_block, next_length);
    next_block = nullptr;
    return 0;
}

// The largest file the loader takes, and the bytes of the open file not yet walked over.
EMSCRIPTEN_KEEPALIVE int zrv_max_file_bytes() { return static_cast<int>(kMaxBufferLength); }
EMSCRIPTEN_KEEPALIVE int zrv_bytes_left() { return state.buffer ? std::max(state.bytes_left, 0) : 0; }

// Shows the file's next picture: its palette at the tone, then its body. 1, or 0 once the
// file's data is used up (the file is then released).
EMSCRIPTEN_KEEPALIVE int zrv_next_picture() {
    if (!state.buffer) return 0;
    if (!walk_next_picture(walk, state, settings.preset_number)) {
        release_buffer(state);
        return 0;
    }
    palette_output(settings, screen, palette_scale_tone(state.palette, settings.tone));
    picture_info_text(state, info);
    decode_body(state, screen);
    return 1;
}

// The last picture's ImageType (1..4), placement in byte columns and lines, and whether the
// data held it whole (1) or ran out inside it (0).
EMSCRIPTEN_KEEPALIVE int zrv_picture_type() { return state.image_type; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_x0() { return state.x0; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_y0() { return state.y0; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_width() { return state.width; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_height() { return state.height; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_complete() { return body_complete(state) ? 1 : 0; }

// The last picture's -I lines, code page 932, zero-terminated.
EMSCRIPTEN_KEEPALIVE const char* zrv_picture_info() { return info; }

// The last picture's own palette as the savers show it (the palette file zrvl writes for
// them holds it before the tone): 16 colours, 8-bit red, green and blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_picture_colors() { return shown_palette(state.palette, picture_colors); }

// The last picture's pixel area as the MAG save forms it (16-bit arithmetic), clipped to
// the screen as the savers clip it: x1, y1, x2, y2 inclusive, or nullptr when nothing of it
// lies on the screen.
EMSCRIPTEN_KEEPALIVE const int* zrv_picture_area() {
    const int16_t left = static_cast<int16_t>(state.x0 * 8);
    const int16_t right = static_cast<int16_t>((state.x0 + state.width) * 8 - 1);
    const int16_t bottom = static_cast<int16_t>(state.y0 + state.height - 1);
    picture_area[0] = std::max<int>(left, 0);
    picture_area[1] = std::max<int>(state.y0, 0);
    picture_area[2] = std::min<int>(right, kScreenWidth - 1);
    picture_area[3] = std::min<int>(bottom, kScreenHeight - 1);
    return picture_area[0] <= picture_area[2] && picture_area[1] <= picture_area[3] ? picture_area : nullptr;
}

// The visible screen as colour indices of the palette registers, 640 x 400, one byte a
// pixel, as pc98screen png takes them.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_render_indices() {
    const IndexedImage image = screen_area_image(screen, 0, 0, kScreenWidth - 1, kScreenHeight - 1, screen_palette(screen));
    std::copy(image.pixels.begin(), image.pixels.end(), screen_indices);
    return screen_indices;
}

// The 16 palette registers' colours as shown now, 8-bit red, green and blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_palette_colors() { return shown_palette(screen_palette(screen), palette_colors); }

// The 16 palette registers as the raw bytes last written: red, green, blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_palette_registers() { return &screen.palette[0][0]; }

// Plans the closing fade from the tone toward the target, on the last picture's palette:
// the number of its steps, one per vertical sync. The registers stay as they are.
EMSCRIPTEN_KEEPALIVE int zrv_fade_plan() {
    const Palette before = screen_palette(screen);
    fade_steps.clear();
    void (*const waiter)() = vsync_waiter;
    vsync_waiter = note_fade_step;
    palette_fade(settings, state, screen);
    vsync_waiter = waiter;
    if (fade_steps.empty()) return 0;
    // Each wait noted the registers before its step: drop the first, add the last step's.
    fade_steps.erase(fade_steps.begin());
    fade_steps.push_back(screen_palette(screen));
    set_registers(before);
    return static_cast<int>(fade_steps.size());
}

// Fade step n (0-based) as the registers would hold it: the raw bytes, and the colours
// shown; nullptr for a step the plan does not have. The registers stay as they are.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_fade_step_registers(int step) {
    return step >= 0 && step < static_cast<int>(fade_steps.size()) ? fade_steps[static_cast<size_t>(step)].rgb : nullptr;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_fade_step_colors(int step) {
    return zrv_fade_step_registers(step) ? shown_palette(fade_steps[static_cast<size_t>(step)], palette_colors)
                                         : nullptr;
}

// The display's frames a second, times 100 (56.42 Hz): the pace of the fade.
EMSCRIPTEN_KEEPALIVE int zrv_frames_per_100_seconds() { return kFramesPer100Seconds; }

}  // extern "C"
