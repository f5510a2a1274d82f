// One frame of the virtual PC-9801 display: the visible planes in the palette registers.
#include "frame.h"

#include "common/screen_image.h"

IndexedImage screen_frame(const ScreenDevice& s) {
    if (!s.graphics_on) {
        IndexedImage black;
        black.width = kScreenWidth;
        black.height = kScreenHeight;
        black.pixels.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
        black.colors.assign(kPaletteEntries, {0, 0, 0});
        set_monitor_pixels(black);
        return black;
    }
    IndexedImage frame = screen_area_image(s, 0, 0, kScreenWidth - 1, kScreenHeight - 1, screen_palette(s));
    set_monitor_pixels(frame);  // 640 x 400 pixels, in the monitor's shape
    return frame;
}
