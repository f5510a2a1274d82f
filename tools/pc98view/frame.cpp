// One frame of the virtual PC-9801 display: graphics and text layer, as the monitor shows them.
#include "frame.h"

IndexedImage monitor_frame(const ScreenDevice& s, const GlyphFont* font, TextBlink blink, PixelShape shape) {
    IndexedImage frame = screen_picture(s, {.black_while_graphics_off = true, .text = font, .blink = blink});
    drop_unused_colours(frame);
    return shaped_picture(frame, shape, 1);
}
