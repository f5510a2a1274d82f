// One frame of the virtual PC-9801 display: graphics and text layer, as the monitor shows them.
#include "frame.h"

#include <cstdio>

IndexedImage monitor_frame(const ScreenDevice& s, const GlyphFont& font, TextBlink blink) {
    IndexedImage frame = screen_picture(s, {.black_while_graphics_off = true, .text = &font, .blink = blink});
    set_monitor_pixels(frame);  // 640 x 400 pixels, in the monitor's shape
    return frame;
}

const GlyphFont& monitor_font() {
    static GlyphFont font;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        if (!font.load(error)) std::fprintf(stderr, "pc98view: %s: the text screen shows no characters\n", error.c_str());
        loaded = true;
    }
    return font;
}
