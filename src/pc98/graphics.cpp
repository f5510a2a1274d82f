// The loader's sequence for opening the graphics screen.
#include "pc98/graphics.h"

#include "pc98/console.h"

bool graphics_open(ScreenDevice& s, bool text_off) {
    if (is_hires_machine(s)) return false;
    analog_mode_on(s);
    graphics_set_640x400(s);
    graphics_display_on(s);
    grcg_set_mode(s, GC_OFF);
    console_hide_function_keys();
    if (text_off) text_screen_off(s);
    return true;
}
