// What a library context holds: the options, the screen, the open file and the glyphs.
#pragma once

#include "core/core.h"
#include "render/glyph_font.h"
#include "zrvl/zrvl.h"

#include <memory>

struct zrvl_ctx {
    Settings settings;
    std::unique_ptr<ScreenDevice> screen;
    PictureFile file;
    bool file_open = false;
    bool picture_drawn = false;  // a picture of the open file has been drawn
    GlyphFont font;
};

// Runs `body`, which returns a zrvl_error, turning a failed allocation into ZRVL_ENOMEM:
// no exception leaves the library. (Built without exceptions, as for the web, a failed
// allocation ends the program instead.)
template <class Body>
zrvl_error without_exceptions(Body body) {
#if __cpp_exceptions
    try {
        return body();
    } catch (...) {
        return ZRVL_ENOMEM;
    }
#else
    return body();
#endif
}
