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
    file.borrowed = false;
    file.stage = FileStage::kPicture;
    take_buffer_block(file.input, block, length);
}

void picture_file_borrow(PictureFile& file, const uint8_t* bytes, int32_t length) {
    // The walk and the decoders only read the bytes; the block is never written or freed.
    picture_file_take(file, const_cast<uint8_t*>(bytes), length);
    file.borrowed = true;
}

void picture_file_close(PictureFile& file) {
    if (file.borrowed) file.input = PictureInput{};
    else release_buffer(file.input);
    file.borrowed = false;
}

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

FileStep picture_file_step(PictureFile& file, const Settings& settings, ScreenDevice& s) {
    switch (file.stage) {
    case FileStage::kKeyWait:
        file.stage = FileStage::kPicture;
        return FileStep::kKeyWait;
    case FileStage::kPicture:
        if (picture_file_show_next(file, settings, s)) {
            if (file.is_p_file) file.stage = FileStage::kKeyWait;
            return FileStep::kPictureDrawn;
        }
        file.stage = FileStage::kEnd;
        return FileStep::kFileEnd;
    case FileStage::kEnd: break;
    }
    return FileStep::kOver;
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
