// The loader's core as a WebAssembly module for the web page: one screen, the file being
// shown and the options, behind a plain C interface. A file's pictures are drawn one by
// one as the loader's per-image loop draws them: the palette, dimmed by the tone, reaches
// the registers first, then the body is decoded into the planes.
#include "core/core.h"
#include "load/buffer_block.h"
#include "load/graphics_screen.h"
#include "load/picture_info.h"
#include "mag/mag_command.h"
#include "palette/output.h"
#include "palette/presets.h"
#include "pc98/vsync.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ScreenDevice screen;
Settings settings;
PictureFile file;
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

// One step of the closing fade, as the registers hold it after the step's write: the
// step's palette, or the registers unchanged while the palette is off.
void note_fade_step(void*, const Palette& step) {
    fade_steps.push_back(settings.palette_off ? read_palette_registers(screen) : step);
}

// A palette's 16 colours as shown, 8-bit red, green and blue each, into `out`.
const uint8_t* shown_palette(const Palette& palette, uint8_t* out) {
    const auto colors = shown_colors(palette);
    for (size_t n = 0; n < kPaletteEntries; ++n)
        for (size_t c = 0; c < 3; ++c) out[3 * n + c] = colors[n][c];
    return out;
}

}  // namespace

extern "C" {

// Puts the screen in its power-on state (planes and palette registers zero) and forgets
// the file and the last picture, as at the start of a run.
EMSCRIPTEN_KEEPALIVE void zrv_power_on() {
    picture_file_close(file);
    file = PictureFile{};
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
// which the page fills in place before zrv_open_block (a file of 700 MB is not held
// twice): nullptr when the file is larger than the loader takes or no block is had. The
// file before is released first.
EMSCRIPTEN_KEEPALIVE uint8_t* zrv_file_block(int size) {
    picture_file_close(file);
    std::free(next_block);
    next_block = nullptr;
    if (size < 0 || size > kMaxBufferLength) return nullptr;
    next_block = new_buffer_block(size);
    next_length = size;
    return next_block;
}

// Opens the filled block as the file being shown: 0, or -1 when there is none.
EMSCRIPTEN_KEEPALIVE int zrv_open_block() {
    if (!next_block) return -1;
    picture_file_take(file, next_block, next_length);
    next_block = nullptr;
    return 0;
}

// The largest file the loader takes, and the bytes of the open file not yet walked over.
EMSCRIPTEN_KEEPALIVE int zrv_max_file_bytes() { return static_cast<int>(kMaxBufferLength); }
EMSCRIPTEN_KEEPALIVE int zrv_bytes_left() { return file.input.buffer ? std::max(file.input.bytes_left, 0) : 0; }

// Shows the file's next picture: its palette at the tone, then its body. 1, or 0 once the
// file's data is used up (the file is then released).
EMSCRIPTEN_KEEPALIVE int zrv_next_picture() {
    if (!picture_file_show_next(file, settings, screen)) {
        picture_file_close(file);
        return 0;
    }
    picture_info_text(file.picture, info);
    return 1;
}

// The last picture's ImageType (1..4), placement in byte columns and lines, and whether the
// data held it whole (1) or ran out inside it (0).
EMSCRIPTEN_KEEPALIVE int zrv_picture_type() { return file.picture.image_type; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_x0() { return file.picture.x0; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_y0() { return file.picture.y0; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_width() { return file.picture.width; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_height() { return file.picture.height; }
EMSCRIPTEN_KEEPALIVE int zrv_picture_complete() { return file.drawn.complete ? 1 : 0; }

// The last picture's -I lines, code page 932, zero-terminated.
EMSCRIPTEN_KEEPALIVE const char* zrv_picture_info() { return info; }

// The last picture's own palette as the savers show it (the palette file zrvl writes for
// them holds it before the tone): 16 colours, 8-bit red, green and blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_picture_colors() { return shown_palette(file.picture.palette, picture_colors); }

// The last picture's pixel area as the MAG save forms it, clipped to the screen as the
// savers clip it: x1, y1, x2, y2 inclusive, or nullptr when nothing of it lies on the screen.
EMSCRIPTEN_KEEPALIVE const int* zrv_picture_area() {
    const MagArea area = mag_area(file.picture);
    picture_area[0] = std::max<int>(area.left, 0);
    picture_area[1] = std::max<int>(area.top, 0);
    picture_area[2] = std::min<int>(area.right, kScreenWidth - 1);
    picture_area[3] = std::min<int>(area.bottom, kScreenHeight - 1);
    return picture_area[0] <= picture_area[2] && picture_area[1] <= picture_area[3] ? picture_area : nullptr;
}

// The visible screen as colour indices of the palette registers, 640 x 400, one byte a
// pixel, as pc98screen png takes them.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_render_indices() {
    const IndexedImage image =
        screen_area_image(screen, 0, 0, kScreenWidth - 1, kScreenHeight - 1, read_palette_registers(screen));
    std::copy(image.pixels.begin(), image.pixels.end(), screen_indices);
    return screen_indices;
}

// The 16 palette registers' colours as shown now, 8-bit red, green and blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_palette_colors() {
    return shown_palette(read_palette_registers(screen), palette_colors);
}

// The 16 palette registers as the raw bytes last written: red, green, blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_palette_registers() { return &screen.palette[0][0]; }

// Plans the closing fade from the tone toward the target, on the last picture's palette:
// the number of its steps, one per vertical sync. The registers stay as they are.
EMSCRIPTEN_KEEPALIVE int zrv_fade_plan() {
    fade_steps.clear();
    palette_fade(settings, file.picture.palette, note_fade_step, nullptr);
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
