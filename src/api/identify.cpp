// Picture files told by their content and by their names.
#include "zrvl/zrvl.h"

#include "api/context.h"
#include "load/buffer_block.h"
#include "load/picture_file_kind.h"

#include <new>

zrvl_file_kind zrvl_kind_of_name(const char* name) {
    if (!name) return ZRVL_FILE_UNKNOWN;
    switch (picture_file_kind(name)) {
    case PictureFileKind::kZrv: return ZRVL_FILE_ZRV;
    case PictureFileKind::kP: return ZRVL_FILE_P;
    case PictureFileKind::kNone: break;
    }
    return ZRVL_FILE_UNKNOWN;
}

// The bytes are walked and drawn as the loader would: header pictures that are all whole
// and end exactly with the bytes are surely a picture file; headerless tiles, which any
// bytes could be, only weakly.
zrvl_error zrvl_identify(const uint8_t* bytes, size_t size, zrvl_file_kind* kind, int32_t* confidence) {
    if ((!bytes && size > 0) || !kind || !confidence) return ZRVL_EINVAL;
    *kind = ZRVL_FILE_UNKNOWN;
    *confidence = 0;
    if (size == 0) return ZRVL_OK;
    if (size > static_cast<size_t>(kMaxBufferLength)) return ZRVL_ETOOBIG;
    return without_exceptions([&] {
        std::unique_ptr<ScreenDevice> screen(new (std::nothrow) ScreenDevice);
        PictureFile file;
        if (!screen || !picture_file_open(file, bytes, size)) return ZRVL_ENOMEM;
        screen_power_on(*screen);
        int32_t pictures = 0;
        bool whole = true;
        while (picture_file_show_next(file, Settings{}, *screen)) ++pictures, whole = whole && file.drawn.complete;
        const bool exact = file.input.bytes_left == 0;
        const PictureWalk walk = file.walk;
        picture_file_close(file);
        if (!whole || !exact) return ZRVL_OK;
        // A file whose first picture has a header holds no tiles, so tiles mean it began with one.
        if (walk.tiles_seen > 0) {
            *kind = ZRVL_FILE_P;
            *confidence = pictures > walk.tiles_seen ? 50 : 20;
        } else {
            *kind = pictures == 1 ? ZRVL_FILE_ZRV : ZRVL_FILE_P;
            *confidence = walk.stray_bytes == 0 ? 100 : 60;
        }
        return ZRVL_OK;
    });
}
