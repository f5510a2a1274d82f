// The loader's sequences on the graphics screen.
#include "load/graphics_screen.h"

void graphics_start(ScreenDevice& s) {
    analog_mode_on(s);
    graphics_set_640x400(s);
    graphics_display_on(s);
    grcg_set_mode(s, GC_OFF);
}

// The machine masks interrupts around this so nothing reprograms the charger midway;
// a host has no interrupt that touches the screen, so there is nothing to mask. With every
// tile 0, the charger's read-modify-write of all-ones words stores 0 in every plane byte
// it reaches: the host makes those stores plainly, and sets the registers as the machine's
// sequence leaves them.
void graphics_clear(ScreenDevice& s) {
    grcg_set_mode(s, GC_RMW);
    for (int i = 0; i < kPlaneCount; ++i) grcg_set_tile(s, 0);
    for (int16_t plane = 0; plane < kPlaneCount; ++plane) plane_fill_run(s, plane, 0, 0x00, kPlaneVisibleBytes);
    grcg_set_mode(s, GC_OFF);
}
