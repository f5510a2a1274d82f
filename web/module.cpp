// The loader's core as a WebAssembly module for the web page: one screen, the file being
// shown and the options, behind a plain C interface. A file's pictures are drawn one by
// one as the loader's per-image loop draws them: the palette, dimmed by the tone, reaches
// the registers first, then the body is decoded into the planes.
#include "core/core.h"
#include "load/graphics_screen.h"
#include "load/picture_info.h"
#include "mag/mag_command.h"
#include "palette/output.h"
#include "palette/presets.h"
#include "pc98/vsync.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

ScreenDevice screen;
Settings settings;
PictureFile file;
char info[kPictureInfoSize];
uint8_t screen_rgba[kScreenWidth * kScreenHeight * 4];
uint8_t palette_colors[kPaletteBytes];
int picture_area[4];
std::vector<Palette> fade_steps;

// A percentage held to 0..100.
int16_t percent(int value) { return static_cast<int16_t>(std::clamp(value, 0, 100)); }

// One step of the closing fade, as the registers hold it after the step's write: the
// step's palette, or the registers unchanged while the palette is off.
void note_fade_step(void*, const Palette& step) {
    fade_steps.push_back(settings.palette_off ? read_palette_registers(screen) : step);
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

// Takes a file's bytes (copied) and starts the walk over its pictures: 0, or -1 when they
// do not fit in memory.
EMSCRIPTEN_KEEPALIVE int zrv_open_file(const uint8_t* bytes, int size) {
    picture_file_close(file);
    return size >= 0 && picture_file_open(file, bytes, static_cast<size_t>(size)) ? 0 : -1;
}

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

// The visible screen in the palette registers, 640 x 400 RGBA, as pc98screen png shows it;
// the registers' colours as shown are kept for zrv_palette_colors.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_render() {
    const IndexedImage image =
        screen_area_image(screen, 0, 0, kScreenWidth - 1, kScreenHeight - 1, read_palette_registers(screen));
    uint8_t* out = screen_rgba;
    for (const uint8_t index : image.pixels) {
        const auto& color = image.colors[index];
        *out++ = color[0];
        *out++ = color[1];
        *out++ = color[2];
        *out++ = 255;
    }
    for (size_t n = 0; n < kPaletteEntries; ++n)
        for (size_t c = 0; c < 3; ++c) palette_colors[3 * n + c] = image.colors[n][c];
    return screen_rgba;
}

// The 16 palette registers' colours at the last zrv_render, 8-bit red, green and blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_palette_colors() { return palette_colors; }

// The 16 palette registers as the raw bytes last written: red, green, blue each.
EMSCRIPTEN_KEEPALIVE const uint8_t* zrv_palette_registers() { return &screen.palette[0][0]; }

// Plans the closing fade from the tone toward the target, on the last picture's palette:
// the number of its steps, one per vertical sync. The registers stay as they are.
EMSCRIPTEN_KEEPALIVE int zrv_fade_plan() {
    fade_steps.clear();
    palette_fade(settings, file.picture.palette, note_fade_step, nullptr);
    return static_cast<int>(fade_steps.size());
}

// Puts fade step n (0-based) into the registers.
EMSCRIPTEN_KEEPALIVE void zrv_fade_show(int step) {
    if (step >= 0 && step < static_cast<int>(fade_steps.size()))
        write_palette_registers(screen, fade_steps[static_cast<size_t>(step)]);
}

// The display's frames a second, times 100 (56.42 Hz): the pace of the fade.
EMSCRIPTEN_KEEPALIVE int zrv_frames_per_100_seconds() { return kFramesPer100Seconds; }

}  // extern "C"
