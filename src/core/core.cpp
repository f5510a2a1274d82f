// The in-process library: a picture file's pictures on a screen held in memory.
#include "core/core.h"

#include "load/buffer_block.h"
#include "load/graphics_screen.h"
#include "palette/output.h"
#include "palette/tone.h"

bool picture_file_open(PictureFile& file, const uint8_t* bytes, size_t size) {
    PictureInput copy;
    if (!copy_into_buffer(copy, bytes, size)) return false;
    picture_file_take(file, copy.buffer, copy.bytes_left);
    return true;
}

void picture_file_take(PictureFile& file, uint8_t* block, int32_t length) {
    file.walk = walk_start(file.picture);
    file.drawn = {};
    take_buffer_block(file.input, block, length);
}

void picture_file_close(PictureFile& file) { release_buffer(file.input); }

bool picture_file_show_next(PictureFile& file, const Settings& settings, ScreenDevice& s) {
    if (!picture_file_next(file, settings)) return false;
    picture_file_draw(file, settings, s);
    return true;
}

bool picture_file_next(PictureFile& file, const Settings& settings) {
    return file.input.buffer && walk_next_picture(file.walk, file.input, file.picture, settings.preset_number);
}

void picture_file_draw(PictureFile& file, const Settings& settings, ScreenDevice& s) {
    palette_output(settings, s, palette_scale_tone(file.picture.palette, settings.tone));
    file.drawn = walk_draw_picture(file.input, file.picture, s);
}

int32_t decode_picture_file(const uint8_t* bytes, size_t size, const Settings& settings, ScreenDevice& s) {
    PictureFile file;
    if (!picture_file_open(file, bytes, size)) return -1;
    graphics_start(s);
    if (settings.clear_screen) graphics_clear(s);
    int32_t shown = 0;
    while (picture_file_show_next(file, settings, s)) ++shown;
    picture_file_close(file);
    return shown;
}
