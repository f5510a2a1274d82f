// One frame of the virtual PC-9801 display: graphics and text layer, as the monitor shows them.
#include "frame.h"

#include "render/pixel_shape.h"

IndexedImage monitor_frame(const ScreenDevice& s, const GlyphFont& font, TextBlink blink) {
    IndexedImage frame = screen_picture(s, {.black_while_graphics_off = true, .text = &font, .blink = blink});
    set_monitor_pixels(frame);  // 640 x 400 pixels, in the monitor's shape
    return frame;
}
