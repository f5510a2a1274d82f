// The loader's sequences on the graphics screen.
#include "load/graphics_screen.h"

void graphics_start(ScreenDevice& s) {
    analog_mode_on(s);
    graphics_set_640x400(s);
    graphics_display_on(s);
    grcg_set_mode(s, GC_OFF);
}

// The machine masks interrupts around this so nothing reprograms the charger midway;
// a host has no interrupt that touches the screen, so there is nothing to mask.
void graphics_clear(ScreenDevice& s) {
    grcg_set_mode(s, GC_RMW);
    for (int i = 0; i < kPlaneCount; ++i) grcg_set_tile(s, 0);
    for (uint16_t offset = 0; offset < kPlaneVisibleBytes; offset += 2) plane_write_word(s, 0, offset, 0xFFFF);
    grcg_set_mode(s, GC_OFF);
}
