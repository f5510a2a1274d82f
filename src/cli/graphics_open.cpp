// The loader's sequence for opening the graphics screen.
#include "cli/graphics_open.h"

#include "host/console.h"
#include "host/exit_guard.h"
#include "load/graphics_screen.h"

bool graphics_open(ScreenDevice& s, bool text_off) {
    if (is_hires_machine(s)) return false;
    graphics_start(s);
    console_hide_function_keys();
    if (text_off) {
        text_screen_off(s);
        exit_guard_text_screen_off(true);  // a way out switches it on again, as the end does
    }
    return true;
}
